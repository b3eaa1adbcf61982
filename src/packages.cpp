// Package prefixes dropped from class names in display form. The order
// matters: a parent package strips before its sub-packages are compared.
#include "vorpex.h"

const char *const packages[24] = {
    "java/applet/",              // 0
    "java/awt/",                 // 1
    "java/awt/image/",           // 2
    "java/awt/peer/",            // 3
    "java/io/",                  // 4
    "java/lang/",                // 5
    "java/net/",                 // 6
    "java/util/",                // 7
    "java/awt/datatransfer/",    // 8
    "java/awt/event/",           // 9
    "java/beans/",               // 10
    "java/lang/reflect/",        // 11
    "java/math/",                // 12
    "java/rmi/",                 // 13
    "java/rmi/dgc/",             // 14
    "java/rmi/registry/",        // 15
    "java/rmi/server/",          // 16
    "java/security/",            // 17
    "java/security/acl/",        // 18
    "java/security/interfaces/", // 19
    "java/sql/",                 // 20
    "java/text/",                // 21
    "java/util/zip/",            // 22
    "",                          // end
};
