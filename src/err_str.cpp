// The message of every error code; indexed by the ERR_ codes of vorpex.h.
#include "vorpex.h"

const char *const err_string[ERR_COUNT] = {
    "No error",                            // ERR_NONE
    "Usage error",                         // ERR_USAGE
    "Can't open file",                     // ERR_OPEN
    "Can't close file",                    // ERR_CLOSE
    "Unexpected EOF",                      // ERR_EOF
    "File is not a java class file",       // ERR_NOT_CLASS
    "Constant pool count is zero",         // ERR_CP_COUNT_ZERO
    "Undefined constant in constant pool", // ERR_UNDEFINED_CONSTANT
    "Invalid constant pool index",         // ERR_BAD_CP_INDEX
    "Code length cannot be zero",          // ERR_CODE_LENGTH_ZERO
    "Cannot read file",                    // ERR_READ
    "Could not allocate enough memory",    // ERR_NO_MEMORY
    "Undefined field type",                // ERR_FIELD_TYPE
    "Undefined opcode",                    // ERR_OPCODE
    "Cannot write output",                 // ERR_WRITE
};
