// The assembler's parser: one pass over the lines of the text, the pool
// kept with its value keys, each code body laid out as it is read and its
// labels resolved at its end.
#include "asmparse.h"

#include "asmsyntax.h"
#include "attributes.h"
#include "decode.h"
#include "vorpex.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One word or string of the current line. The slots in toks_ are reused from line to line, so
// bytes may still hold an older string when the token is a word; read it through value(), which
// looks at quoted first. text is a view into the input (or a literal) and owns nothing.
struct Tok {
  bool quoted = false;
  std::string_view text; // a word as written; a string's inside
  std::string bytes;     // a string's bytes
  // Counted from 1, as error messages give it; fail() turns a 0 into 1.
  unsigned column = 0;
  // The bytes the token names: a string's, or the word itself.
  std::string_view value() const {
    return quoted ? std::string_view(bytes) : text;
  }
  // A quoted token never matches a keyword, so "none" or "stack" in quotes can still be used as a
  // name.
  bool is(const char *word) const { return !quoted && text == word; }
};

// A place in the code, either a raw offset written @N or a label name. Labels may be used before
// they are defined, so the name is kept until closeCode resolves it, and line and column let an
// undefined label be reported where it was used.
struct LabelRef {
  bool absolute = false;
  int64_t value = 0;     // absolute: the offset
  std::string_view name; // otherwise: the label
  unsigned line = 0, column = 0;
};

// A jump operand written as zeros and filled in by closeCode with the target minus base. base is
// kept apart from pos because the operands of a switch lie at varying distances from the opcode,
// yet all of them count from the opcode.
struct Fixup {
  uint32_t pos;  // of the operand in the code
  uint32_t base; // the instruction's offset
  uint8_t width; // 2 or 4
  LabelRef target;
};
struct CatchRow {
  LabelRef start, end, handler;
  // 0 for "all", otherwise the pool index of the caught class.
  uint16_t type;
};
struct LineRow {
  uint16_t line;
  LabelRef at;
};
// The range is given by two labels, but the attribute stores a start and a length; encodeSub
// computes to minus from.
struct VarRow {
  LabelRef from, to;
  uint16_t index, name, descriptor;
};
// A verification type of a stack map frame. cls is set only for Object and at only for
// Uninitialized; encodeSub looks at the tag before it reads either.
struct VType {
  uint8_t tag;
  uint16_t cls;
  LabelRef at;
};
// The form as the text spells it. It can change once offsets are known: encodeSub turns the two
// short forms into their extended ones when the offset delta is above 63.
enum FrameForm : uint8_t {
  FRAME_SAME,
  FRAME_SAME_EXTENDED,
  FRAME_STACK1,
  FRAME_STACK1_EXTENDED,
  FRAME_CHOP,
  FRAME_APPEND,
  FRAME_FULL
};
// Which members count depends on form: chop for FRAME_CHOP, stack[0] for the two one-item forms,
// one to three locals for FRAME_APPEND, both lists for FRAME_FULL. frameRow enforces these sizes
// and encodeSub relies on them.
struct FrameRow {
  FrameForm form;
  uint8_t chop;
  LabelRef at;
  std::vector<VType> locals, stack;
};
// SUB_RAW bodies are finished bytes apart from their fixes. The other kinds stay as rows until
// closeCode, because their offsets need labels that may be defined further down.
enum SubKind : uint8_t { SUB_RAW, SUB_LINES, SUB_VARS, SUB_TYPES, SUB_FRAMES };
// A code offset inside an attribute's body (type annotations): the label
// at `at`, or with `to` the length from `at` to `to`.
struct BodyFix {
  // Where the two placeholder bytes lie in the attribute's body.
  size_t pos;
  LabelRef at, to;
  bool length;
};
// One attribute inside a Code attribute, in the order the text gives them. The vars list serves
// both SUB_VARS and SUB_TYPES, whose rows have the same shape.
struct SubAttr {
  SubKind kind = SUB_RAW;
  AttrImage raw; // name, and for SUB_RAW the whole attribute
  // For the table kinds: raw.length holds a length stated by .attrlength, to be written even if it
  // differs from the real size. SUB_RAW ignores this flag, since addAttr has already settled its
  // length.
  bool length_set = false;
  std::vector<BodyFix> fixes; // SUB_RAW: offsets to write in
  std::vector<LineRow> lines;
  std::vector<VarRow> vars;
  std::vector<FrameRow> frames;
};

// A tableswitch or lookupswitch whose rows are still being read. Nothing is put into the code
// until the default row arrives, since the default offset and the row count come first in the
// instruction; switchRow then writes it all at once.
struct SwitchState {
  bool open = false;
  uint8_t op = 0;
  // Offset of the opcode, which the jump offsets count from.
  uint32_t at = 0;
  int64_t low = 0, high = 0;
  bool high_set = false;
  std::vector<std::pair<int32_t, LabelRef>> rows;
  unsigned line = 0, column = 0;
};

// The one code body being read. openCode resets it and closeCode turns it into the body of the
// attribute at slot. Members hold views into the input text, so the text has to outlive the parse.
struct CodeState {
  bool open = false;
  // An index and not a pointer, because the list may grow and move while the body is open.
  size_t slot = 0; // in the method's list
  bool length_set = false;
  uint32_t length = 0;
  uint16_t max_stack = 0, max_locals = 0;
  bool stack_set = false, locals_set = false;
  std::string bytes;
  std::vector<Fixup> fixups;
  // Label name to the code size at the moment the label was read.
  std::unordered_map<std::string_view, uint32_t> labels;
  std::vector<CatchRow> catches;
  std::vector<SubAttr> subs;
  // Positions in subs of the tables that loose .line and .var directives add to, or -1 while there
  // is none.
  int implicit_lines = -1, implicit_vars = -1;
  SwitchState sw;
  unsigned line = 0;
  size_t instructions = 0;  // for the stack limit a body does not state
  uint32_t locals_seen = 0; // one past the highest local slot named
};

// A .const line, read again once the pool is complete.
struct PendingConst {
  // The slot the line claims. Operands given by value may add further entries, which go behind the
  // highest claimed slot.
  uint32_t index;
  uint8_t tag;
  unsigned line;
  std::string_view text;
};

// The table or attribute whose rows are being read; one at a time. The order matters: blockRow and
// codeLine send every value from BLOCK_ANNOTATIONS on to annotationRow, so a new value has to go
// on the proper side of it.
enum Block : uint8_t {
  BLOCK_NONE,
  BLOCK_LINES,
  BLOCK_VARS,
  BLOCK_TYPES,
  BLOCK_FRAMES,
  BLOCK_INNER,
  BLOCK_PARAMETERS,
  BLOCK_BOOTSTRAP,
  BLOCK_ANNOTATIONS, // the body grows row by row and is added at its end
  BLOCK_PARAMETER_ANNOTATIONS,
  BLOCK_TYPE_ANNOTATIONS,
  BLOCK_MODULE,
  BLOCK_HASHES,
  BLOCK_JASMIN // the classic assembler's attribute directives, over lines
};

// Says whose attribute list list() returns, and so where the next attribute lands.
enum Ctx : uint8_t { CTX_CLASS, CTX_FIELD, CTX_METHOD, CTX_COMPONENT };

// Slots in a pool, with the unused slot 0 included, because the class file stores the count in 16
// bits. The highest usable index is therefore 65534.
constexpr size_t MAX_POOL = 65535;

// The value of one hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// run() cuts the text into lines, tokenize() fills toks_, and line() sends them to switchRow,
// codeLine or directive according to what is open. Operand readers take tokens from the cursor ti_
// and return pool indexes, adding entries as needed. Bytes collect in img_, which endClass moves
// to *out. Every reader returns false after recording an error through fail(), and callers must
// pass the false on at once.
class Parser {
public:
  Parser(std::string_view text, std::vector<ClassImage> *out, AsmError *error)
      : text_(text), out_(out), error_(error) {}
  bool run();

private:
  std::string_view text_;
  std::vector<ClassImage> *out_;
  AsmError *error_;
  // Set by the first error and not cleared again; a Parser serves one text.
  bool failed_ = false;
  // Moved back to an earlier line just before some errors are reported, so that they point at the
  // place that caused them.
  unsigned line_no_ = 0;
  size_t line_length_ = 0;
  // These vectors only grow; ntoks_ says how many slots belong to the current line. pool_toks_
  // takes the place of toks_ while resolvePool reads the pool lines.
  std::vector<Tok> toks_, pool_toks_;
  size_t ntoks_ = 0;
  // The next token to read.
  size_t ti_ = 0;

  // The class being read.
  bool started_ = false;
  // Set by .bytecode. It picks the rules of the assembly listing over the classic ones: attributes
  // may stand inside code, ACC_SUPER is not added by itself, the version is the stated one, and a
  // class has to be closed by .end class before the next begins.
  bool asm_mode_ = false;
  bool class_seen_ = false;
  bool super_seen_ = false;
  ClassImage img_;
  // Finds an entry equal to a given one, so that a value named twice gets one slot. Each entry put
  // into img_.pool must also be added here.
  PoolIndex index_;
  std::string_view line_text_; // the line being read
  std::vector<PendingConst> pending_;
  // True from the first .const line until resolvePool has run. In between, the entries exist only
  // in pending_ and img_.pool must not be used.
  bool pool_open_ = false;
  // The lowest index the next .const line may claim, and in the end the size of the pool those
  // lines describe.
  uint32_t pool_next_ = 1;
  Ctx ctx_ = CTX_CLASS;
  CodeState code_;
  Block block_ = BLOCK_NONE;
  // Used by the blocks that put an empty attribute into the list when they open and fill it when
  // they end.
  size_t block_attr_ = 0;  // the block's attribute in its list
  std::string block_body_; // rows of a class or method block
  // Counts parameters for BLOCK_PARAMETER_ANNOTATIONS, and rows or annotations for the other
  // blocks that use it.
  uint32_t block_rows_ = 0;
  // An annotation block: its name, the overrides stated before it, the
  // count of the current parameter, the offsets to fix in code.
  const char *block_name_ = nullptr;
  bool block_name_set_ = false, block_length_set_ = false;
  uint16_t block_name_index_ = 0;
  uint32_t block_length_ = 0;
  // Offset in block_body_ of the current parameter's annotation count, patched when the next
  // .param or the end of the block arrives.
  size_t param_count_at_ = 0;
  uint32_t param_rows_ = 0;
  std::vector<BodyFix> block_fixes_;
  // A Record attribute being read: its components (each with its own
  // attribute list), and the overrides stated before it.
  bool record_open_ = false;
  // list() returns the attributes of the last one while ctx_ is CTX_COMPONENT.
  std::vector<MemberImage> components_;
  bool record_name_set_ = false, record_length_set_ = false;
  uint16_t record_name_index_ = 0;
  uint32_t record_length_ = 0;
  unsigned record_line_ = 0;
  // The classic assembler's multi-line attribute directives (annotations,
  // parameter annotations, defaults, inner classes): what is open, each
  // with where its count goes.
  enum JasminOpen : uint8_t {
    J_LIST,    // .runtime_(in)visible_annotation: u2 count of annotations
    J_ANNOT,   // .annotation: u2 count of pairs
    J_ARRAY,   // .elem .arr_kind: u2 count of values
    J_NESTED,  // .elem .ann_kind, until .end .annot_elem
    J_PARAMS,  // .param: u1 count of parameters
    J_DEFAULT, // .annotation_default: one value
    J_INNER    // .inner_class_attr: u2 count of rows
  };
  struct JasminFrame {
    JasminOpen open;
    // Unused for J_NESTED and J_DEFAULT, which write no count.
    size_t count_at;
    uint32_t count;
  };
  // The innermost open directive is last. The whole attribute is done when the stack runs empty.
  std::vector<JasminFrame> jasmin_;
  std::string jasmin_body_;
  const char *jasmin_name_ = nullptr;
  // A Module attribute being read: its head and its five sections.
  std::string module_head_, module_part_[5];
  // In the order requires, exports, opens, uses, provides. ModuleHashes borrows section 0 for its
  // rows.
  uint32_t module_rows_[5] = {};
  // Set by .attrname and .attrlength. They hold for the next attribute alone and are cleared once
  // it takes them. The length is written as given, whether or not it matches the body.
  bool name_set_ = false, length_set_ = false;
  uint16_t name_override_ = 0;
  uint32_t length_override_ = 0;
  // Index in list() of the Exceptions attribute that a further .throws extends, or -1. Anything
  // that starts another attribute or member resets it.
  int throws_ = -1;                // the Exceptions attribute .throws adds to
  bool throws_length_set_ = false; // its declared length was stated
  // A Jasmin listing cannot say that invokestatic or invokespecial names an
  // interface's method: such a call to a class the listing uses as an
  // interface (invokeinterface, .implements, its own .interface) is made an
  // InterfaceMethodref when the class ends.
  struct Deferred {
    // pos counts from the start of the Code attribute's body, not from the first instruction.
    size_t method, attr, pos; // the operand in the Code attribute's body
    std::string joined;       // class/name(descriptor)
  };
  std::vector<Deferred> deferred_;
  std::unordered_set<std::string> interfaces_;
  // The version the Jasmin listing's comment states, for the next class.
  int comment_major_ = -1, comment_minor_ = -1;
  int class_major_ = -1, class_minor_ = 0; // of the class being read
  unsigned member_line_ = 0;               // of the .method being read

  // ---- errors
  bool fail(unsigned column, const std::string &message) {
    // Only the first error is kept, so a caller may wrap a failure in a message of its own without
    // hiding the more exact one. The result is always false, which allows "return fail(...)".
    if (!failed_) {
      failed_ = true;
      error_->line = line_no_ != 0 ? line_no_ : 1; // every error has a place
      error_->column = column != 0 ? column : 1;
      error_->message = message;
    }
    return false;
  }
  // Text for an error message: at most 60 bytes, with anything outside printable ASCII as \xHH, so
  // that input bytes do not reach the terminal raw.
  static std::string shown(std::string_view t) {
    std::string s;
    if (t.size() > 60)
      t = t.substr(0, 60);
    for (char c : t) {
      unsigned char b = static_cast<unsigned char>(c);
      if (b >= 0x20 && b < 0x7F) {
        s.push_back(c);
      } else {
        char h[8];
        snprintf(h, sizeof h, "\\x%02X", b);
        s += h;
      }
    }
    return s;
  }
  bool failAt(const Tok &t, const char *message) {
    return fail(t.column, std::string(message) + ": \"" + shown(t.text) + "\"");
  }
  // One past the last byte of the line, the place to point at when something is missing.
  unsigned endColumn() const { return static_cast<unsigned>(line_length_ + 1); }
  bool failEnd(const char *message) { return fail(endColumn(), message); }

  // ---- tokens
  bool tokenize(std::string_view line);
  const Tok *peek() const { return ti_ < ntoks_ ? &toks_[ti_] : nullptr; }
  const Tok *next() { return ti_ < ntoks_ ? &toks_[ti_++] : nullptr; }
  // Takes the next token or reports that it is missing. what goes into the message.
  const Tok *need(const char *what) {
    const Tok *t = next();
    if (t == nullptr)
      failEnd((std::string("missing ") + what).c_str());
    return t;
  }
  // Each directive has to finish with this, or leftover words on the line would be dropped in
  // silence.
  bool atEnd() {
    if (ti_ < ntoks_)
      return failAt(toks_[ti_], "unexpected text");
    return true;
  }
  bool integer(const Tok &t, int64_t min, int64_t max, int64_t *v);
  bool intOp(const char *what, int64_t min, int64_t max, int64_t *v) {
    const Tok *t = need(what);
    return t != nullptr && integer(*t, min, max, v);
  }
  // Takes the token only when it matches, so it suits optional words; expectWord is for those that
  // must be there.
  bool wordIs(const char *w) {
    const Tok *t = peek();
    if (t != nullptr && t->is(w)) {
      ti_++;
      return true;
    }
    return false;
  }
  bool expectWord(const char *w) {
    const Tok *t = need(w);
    if (t == nullptr)
      return false;
    if (!t->is(w))
      return failAt(*t, (std::string("expected ") + w).c_str());
    return true;
  }

  // ---- pool
  bool addEntry(PoolEntry e, uint16_t *index);
  bool utf8(std::string_view bytes, uint16_t *index) {
    PoolEntry e;
    e.tag = CONSTANT_Utf8;
    // The length field of a Utf8 entry has 16 bits. The limit applies to the decoded bytes, not to
    // the text as written.
    if (bytes.size() > 65535)
      return failEnd("name or string over 65535 bytes");
    e.bytes.assign(bytes);
    return addEntry(std::move(e), index);
  }
  // For the kinds that hold nothing but a Utf8 index. The name is added first, because the entry
  // needs its index.
  bool one(uint8_t tag, std::string_view bytes, uint16_t *index) {
    PoolEntry e;
    e.tag = tag;
    return utf8(bytes, &e.a) && addEntry(std::move(e), index);
  }
  bool nat(std::string_view name, std::string_view desc, uint16_t *index) {
    PoolEntry e;
    e.tag = CONSTANT_NameAndType;
    return utf8(name, &e.a) && utf8(desc, &e.b) &&
           addEntry(std::move(e), index);
  }
  // Builds the reference from the bottom up: the Class with its name, the NameAndType with its two
  // strings, then the reference itself. Parts that are already in the pool are shared.
  bool ref(uint8_t tag, std::string_view cls, std::string_view name,
           std::string_view desc, uint16_t *index) {
    PoolEntry e;
    e.tag = tag;
    return one(CONSTANT_Class, cls, &e.a) && nat(name, desc, &e.b) &&
           addEntry(std::move(e), index);
  }
  bool bits(uint8_t tag, uint64_t value, uint16_t *index) {
    PoolEntry e;
    e.tag = tag;
    // Numbers are kept as raw bits, the narrower ones zero-extended.
    e.bits = value;
    return addEntry(std::move(e), index);
  }
  // A lone '#' is an ordinary word, and so is a quoted "#5".
  static bool indexToken(const Tok &t) {
    return !t.quoted && t.text.size() > 1 && t.text[0] == '#';
  }
  // Reads #N without asking whether the slot exists, so a listing can refer to bad indexes; code
  // that looks the entry up must compare with the pool size first. The test on v comes before the
  // multiplication and keeps it small: for #655360, v is 65536 at the last digit and the loop
  // stops there.
  bool indexOf(const Tok &t, uint16_t *index) {
    int64_t v = 0;
    for (size_t i = 1; i < t.text.size(); i++) {
      char c = t.text[i];
      if (c < '0' || c > '9' || v > 65535)
        return failAt(t, "bad pool index");
      v = v * 10 + (c - '0');
    }
    if (v > 65535)
      return failAt(t, "pool index out of range");
    *index = static_cast<uint16_t>(v);
    return true;
  }
  // Operands: an index #N, or the value.
  bool utf8Op(const char *what, uint16_t *index);
  bool utf8OrNone(const char *what, uint16_t *index);
  bool oneOp(uint8_t tag, const char *what, uint16_t *index);
  bool classOrNone(uint16_t *index);
  bool natOp(uint16_t *index);
  bool refOp(uint16_t *index);
  bool refValue(const Tok &kind, uint16_t *index);
  bool handleValue(uint16_t *index);
  bool memberOp(uint8_t own, uint16_t *index, std::string_view *joined);
  // Decides what a bare number becomes: Long or Double under CONST_LDC2, Integer or Float under
  // the other two. Constants with a kind word do not look at it.
  enum ConstContext { CONST_LDC, CONST_LDC2, CONST_ANY };
  bool constOp(ConstContext context, uint16_t *index);
  bool constDef(uint8_t tag, uint16_t *index);
  bool flags(FlagPlace place, uint16_t *value, size_t limit = SIZE_MAX);
  bool resolvePool();
  bool constLine();
  bool quickConst(std::string_view line);

  // ---- structure
  bool line();
  bool directive(const Tok &d);
  bool classDirective(const Tok &d, bool *handled);
  bool attributeDirective(const Tok &d, bool *handled);
  bool blockRow(const Tok &d);
  bool annotationRow(const Tok &d);
  bool moduleRow(const Tok &d);
  bool jasminDirective(const Tok &d, bool *handled);
  bool jasminRow(const Tok &d);
  bool jasminElem();
  bool jasminOpenList(const Tok &d, bool visible);
  // Sets the stated name and length aside when a block opens. They belong to the attribute the
  // block produces, which is added only at its end.
  void saveBlockOverrides() {
    block_name_set_ = name_set_;
    block_name_index_ = name_override_;
    block_length_set_ = length_set_;
    block_length_ = length_override_;
    clearOverrides();
  }
  // Must run just before the addAttr that ends the block, which then uses the values up.
  void restoreBlockOverrides() {
    name_set_ = block_name_set_;
    name_override_ = block_name_index_;
    length_set_ = block_length_set_;
    length_override_ = block_length_;
  }
  bool elementTree(bool annotation, std::string *out);
  bool beginClass();
  bool endClass();
  bool ensureClass(const Tok &d);
  bool closeMember();
  // The attribute list of the innermost open owner. The reference goes stale when a member is
  // added, so fetch it again and do not store it.
  std::vector<AttrImage> &list() {
    if (ctx_ == CTX_FIELD)
      return img_.fields.back().attrs;
    if (ctx_ == CTX_METHOD)
      return img_.methods.back().attrs;
    if (ctx_ == CTX_COMPONENT)
      return components_.back().attrs;
    return img_.attrs;
  }
  // Leaves the override in place; whoever calls it clears the overrides once the attribute has
  // taken them.
  bool attrName(const char *name, uint16_t *index) {
    if (name_set_) {
      *index = name_override_;
      return true;
    }
    return utf8(name, index);
  }
  bool addAttr(const char *name, std::string body);
  void clearOverrides() {
    name_set_ = false;
    length_set_ = false;
  }

  // ---- code
  bool openCode(const Tok &at);
  bool closeCode();
  bool codeLine(const Tok &first);
  bool instruction(const Tok &mnemonic);
  // end is one past the last slot used, so a long in slot 3 calls this with 5.
  void noteLocal(int64_t end) {
    if (end > code_.locals_seen)
      code_.locals_seen = static_cast<uint32_t>(end);
  }
  bool labelRef(LabelRef *r);
  bool resolve(const LabelRef &r, int64_t *offset);
  bool switchRow(const Tok &first);
  bool vtype(VType *v);
  bool frameRow();
  bool encodeSub(const SubAttr &s, AttrImage *out);
  SubAttr &codeTable(SubKind kind, int *implicit, const char *name);
};

// The bytes that end a word, and the blanks between tokens.
constexpr auto char_class = [] {
  // Classes: 0 part of a word, 1 blank, 2 opening quote, 3 start of a comment. A ';' counts as a
  // comment only where a token could begin.
  std::array<uint8_t, 256> c{};
  for (unsigned char b : {' ', '\t', '\r', '\f', '\v'})
    c[b] = 1; // blank
  c['"'] = 2;
  c[';'] = 3;
  return c;
}();

// Splits one line into toks_ and resets the cursor. It fails only on an unterminated string or a
// bad escape; a blank or comment line gives zero tokens.
bool Parser::tokenize(std::string_view line) {
  ntoks_ = 0;
  ti_ = 0;
  const char *s = line.data();
  size_t n = line.size(), i = 0;
  line_length_ = n;
  while (i < n) {
    uint8_t k = char_class[static_cast<unsigned char>(s[i])];
    if (k == 1) {
      i++;
      continue;
    }
    if (k == 3)
      break;
    if (ntoks_ == toks_.size())
      toks_.emplace_back();
    Tok &t = toks_[ntoks_++];
    t.column = static_cast<unsigned>(i + 1);
    if (k == 2) {
      size_t start = ++i;
      bool escapes = false;
      // A backslash takes the next byte with it, so \" does not end the string. If the backslash
      // is the last byte of the line, i runs past n and the test below reports the string as
      // unterminated.
      while (i < n && s[i] != '"') {
        if (s[i] == '\\') {
          escapes = true;
          i++;
        }
        i++;
      }
      if (i >= n)
        return fail(t.column, "unterminated string");
      t.quoted = true;
      t.text = line.substr(start, i - start);
      const char *why = nullptr;
      if (!escapes)
        t.bytes.assign(t.text);
      else if (!decodeQuoted(t.text, &t.bytes, &why))
        return fail(t.column, std::string(why) + ": \"" + shown(t.text) + "\"");
      // Steps over the closing quote. No blank is needed after it; a word may follow at once.
      i++;
      continue;
    }
    size_t start = i;
    while (i < n) {
      // A ';' does not end a word, so descriptors such as Ljava/lang/String; stay whole. A comment
      // therefore needs a blank or a string before it.
      uint8_t c = char_class[static_cast<unsigned char>(s[i])];
      if (c == 1 || c == 2)
        break;
      i++;
    }
    t.quoted = false;
    t.text = line.substr(start, i - start);
  }
  return true;
}

// Reads a decimal or 0x number with an optional sign and checks it against the bounds, both
// included. *v is written only on success. Quoted digits are refused.
bool Parser::integer(const Tok &t, int64_t min, int64_t max, int64_t *v) {
  std::string_view s = t.text;
  if (t.quoted || s.empty())
    return failAt(t, "expected a number");
  bool negative = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  int base = 10;
  // More has to follow the prefix: a bare "0x" stays decimal and then fails on the 'x'.
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size())
    return failAt(t, "expected a number");
  uint64_t r = 0;
  for (; i < s.size(); i++) {
    char c = s[i];
    // 99 is above either base and so marks a character that is no digit. In base 10 the letters
    // fail the same test, as 'a' gives 10.
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    if (d >= base)
      return failAt(t, "expected a number");
    if (r > (uint64_t{1} << 62))
      return failAt(t, "number out of range");
    r = r * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  int64_t value;
  if (negative) {
    if (r > (uint64_t{1} << 63))
      return failAt(t, "number out of range");
    // The magnitude 2^63 has no positive int64_t to negate, so INT64_MIN is given directly.
    value = r == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(r);
  } else {
    if (r > static_cast<uint64_t>(INT64_MAX))
      return failAt(t, "number out of range");
    value = static_cast<int64_t>(r);
  }
  if (value < min || value > max)
    return failAt(t, "number out of range");
  *v = value;
  return true;
}

// ---------------------------------------------------------------------------
// The pool.

bool Parser::addEntry(PoolEntry e, uint16_t *index) {
  // Returns the slot of an equal entry if there is one. A result of 0 means none, which works
  // because slot 0 of the pool holds no entry.
  if (uint16_t found = index_.find(img_.pool, e)) {
    *index = found;
    return true;
  }
  size_t slot = img_.pool.size();
  // A Long or Double takes two slots. In a pool of 5 slots it goes into slot 5, an empty entry
  // fills slot 6, and the next constant gets 7.
  size_t width = (e.tag == CONSTANT_Long || e.tag == CONSTANT_Double) ? 2 : 1;
  if (slot + width > MAX_POOL)
    return failEnd("more than 65535 constant pool entries");
  img_.pool.push_back(std::move(e));
  if (width == 2)
    img_.pool.emplace_back();
  index_.add(img_.pool, slot);
  *index = static_cast<uint16_t>(slot);
  return true;
}

// Takes #N as it stands, or a word or string, for which a Utf8 entry is found or added.
bool Parser::utf8Op(const char *what, uint16_t *index) {
  const Tok *t = need(what);
  if (t == nullptr)
    return false;
  if (indexToken(*t))
    return indexOf(*t, index);
  return utf8(t->value(), index);
}

bool Parser::utf8OrNone(const char *what, uint16_t *index) {
  const Tok *t = peek();
  if (t != nullptr && t->is("none")) {
    // Index 0 is the class file's way of saying that there is no entry.
    ti_++;
    *index = 0;
    return true;
  }
  return utf8Op(what, index);
}

bool Parser::oneOp(uint8_t tag, const char *what, uint16_t *index) {
  const Tok *t = need(what);
  if (t == nullptr)
    return false;
  if (indexToken(*t))
    return indexOf(*t, index);
  return one(tag, t->value(), index);
}

bool Parser::classOrNone(uint16_t *index) {
  const Tok *t = peek();
  if (t != nullptr && t->is("none")) {
    ti_++;
    *index = 0;
    return true;
  }
  return oneOp(CONSTANT_Class, "class name", index);
}

// #N names the whole NameAndType, so no descriptor follows it; a name does need one.
bool Parser::natOp(uint16_t *index) {
  const Tok *t = need("name");
  if (t == nullptr)
    return false;
  if (indexToken(*t))
    return indexOf(*t, index);
  const Tok *d = need("descriptor");
  return d != nullptr && nat(t->value(), d->value(), index);
}

// The pool tag of a reference kind word, or 0, by which callers tell this spelling from the
// others.
static uint8_t refTag(const Tok &t) {
  if (t.is("Fieldref"))
    return CONSTANT_Fieldref;
  if (t.is("Methodref"))
    return CONSTANT_Methodref;
  if (t.is("InterfaceMethodref"))
    return CONSTANT_InterfaceMethodref;
  return 0;
}

bool Parser::refValue(const Tok &kind, uint16_t *index) {
  uint8_t tag = refTag(kind);
  if (tag == 0)
    return failAt(kind, "expected Fieldref, Methodref or InterfaceMethodref");
  const Tok *c = need("class name");
  const Tok *n = c != nullptr ? need("member name") : nullptr;
  const Tok *d = n != nullptr ? need("descriptor") : nullptr;
  return d != nullptr && ref(tag, c->value(), n->value(), d->value(), index);
}

bool Parser::refOp(uint16_t *index) {
  const Tok *t = need("member reference");
  if (t == nullptr)
    return false;
  if (indexToken(*t))
    return indexOf(*t, index);
  return refValue(*t, index);
}

// Reads "KIND reference", with KIND a name or a number. Any number from 0 to 255 is stored as
// written, so kinds without a name can be written too.
bool Parser::handleValue(uint16_t *index) {
  const Tok *k = need("reference kind");
  if (k == nullptr)
    return false;
  PoolEntry e;
  e.tag = CONSTANT_MethodHandle;
  e.kind = refKindOf(k->text);
  // A quoted word is no kind name, so it goes on to integer(), which refuses it.
  if (e.kind == 0 || k->quoted) {
    int64_t v;
    if (!integer(*k, 0, 255, &v))
      return false;
    e.kind = static_cast<uint8_t>(v);
  }
  return refOp(&e.a) && addEntry(std::move(e), index);
}

// The member operand of an instruction: #N, Kind class name descriptor, or
// the classic joined class/name(descriptor) (class/name descriptor for a
// field).
// joined: the operand when it was written joined (empty otherwise).
bool Parser::memberOp(uint8_t own, uint16_t *index, std::string_view *joined) {
  *joined = {};
  const Tok *t = need("member");
  if (t == nullptr)
    return false;
  if (indexToken(*t))
    return indexOf(*t, index);
  if (refTag(*t) != 0)
    return refValue(*t, index);
  std::string_view s = t->value();
  if (own == CONSTANT_Fieldref) {
    // The last '/' divides class and field: java/lang/System/out is field out of java/lang/System.
    size_t slash = s.rfind('/');
    if (slash == std::string_view::npos)
      return failAt(*t, "expected class/field");
    const Tok *d = need("field descriptor");
    return d != nullptr &&
           ref(own, s.substr(0, slash), s.substr(slash + 1), d->value(), index);
  }
  size_t paren = s.find('(');
  // The search runs backwards from '(', since the descriptor may contain slashes of its own. In
  // java/io/PrintStream/println(Ljava/lang/String;)V it finds the one before println. Without a
  // '(' both are npos and the operand is refused.
  size_t slash = paren == std::string_view::npos ? paren : s.rfind('/', paren);
  if (slash == std::string_view::npos)
    return failAt(*t, "expected class/method(descriptor)");
  if (!t->quoted)
    *joined = s;
  // A class called through invokeinterface must be an interface. endClass uses this to correct
  // other calls to the same class.
  if (own == CONSTANT_InterfaceMethodref)
    interfaces_.insert(std::string(s.substr(0, slash)));
  return ref(own, s.substr(0, slash), s.substr(slash + 1, paren - slash - 1),
             s.substr(paren), index);
}

bool Parser::constDef(uint8_t tag, uint16_t *index) {
  const Tok *t = need("value");
  if (t == nullptr)
    return false;
  // #N is an index for Float and Double here. For Integer and Long it falls through to integer(),
  // which reports that a number was expected.
  if (indexToken(*t) && tag != CONSTANT_Integer && tag != CONSTANT_Long)
    return indexOf(*t, index);
  switch (tag) {
  case CONSTANT_Integer: {
    int64_t v;
    // The range covers the signed and the unsigned spelling of 32 bits: -1 and 0xFFFFFFFF give the
    // same entry.
    if (!integer(*t, INT32_MIN, UINT32_MAX, &v))
      return false;
    return bits(tag, static_cast<uint32_t>(v), index);
  }
  case CONSTANT_Long: {
    int64_t v;
    if (!integer(*t, INT64_MIN, INT64_MAX, &v))
      return false;
    return bits(tag, static_cast<uint64_t>(v), index);
  }
  case CONSTANT_Float: {
    uint32_t b;
    if (!parseFloatText(t->text, &b))
      return failAt(*t, "bad float");
    return bits(tag, b, index);
  }
  case CONSTANT_Double: {
    uint64_t b;
    if (!parseDoubleText(t->text, &b))
      return failAt(*t, "bad double");
    return bits(tag, b, index);
  }
  default: return failAt(*t, "bad constant");
  }
}

// Reads a constant in any of its spellings: #N, a quoted string (a String), a kind word with its
// value, or a bare number typed by context. A word that fits none of these is a class name.
bool Parser::constOp(ConstContext context, uint16_t *index) {
  const Tok *t = peek();
  if (t == nullptr)
    return failEnd("missing constant");
  if (indexToken(*t)) {
    ti_++;
    return indexOf(*t, index);
  }
  if (t->quoted) {
    ti_++;
    return one(CONSTANT_String, t->bytes, index);
  }
  std::string_view w = t->text;
  if (w == "Integer" || w == "Float" || w == "Long" || w == "Double") {
    ti_++;
    uint8_t tag = w == "Integer" ? CONSTANT_Integer
                  : w == "Float" ? CONSTANT_Float
                  : w == "Long"  ? CONSTANT_Long
                                 : CONSTANT_Double;
    return constDef(tag, index);
  }
  if (w == "String" || w == "Class" || w == "MethodType") {
    ti_++;
    const Tok *v = need("value");
    if (v == nullptr)
      return false;
    if (indexToken(*v))
      return indexOf(*v, index);
    uint8_t tag = w == "String"  ? CONSTANT_String
                  : w == "Class" ? CONSTANT_Class
                                 : CONSTANT_MethodType;
    return one(tag, v->value(), index);
  }
  if (w == "MethodHandle") {
    ti_++;
    return handleValue(index);
  }
  if (w == "Dynamic") {
    ti_++;
    int64_t bsm;
    PoolEntry e;
    e.tag = CONSTANT_Dynamic;
    if (!intOp("bootstrap method", 0, 65535, &bsm) || !natOp(&e.b))
      return false;
    e.a = static_cast<uint16_t>(bsm);
    return addEntry(std::move(e), index);
  }
  // A word token holds at least one character, so w[0] exists.
  char c = w[0];
  bool number = (c >= '0' && c <= '9') || c == '-' || c == '+' ||
                w.compare(0, 6, "float:") == 0 ||
                w.compare(0, 7, "double:") == 0;
  if (number) {
    ti_++;
    // Hex numbers are kept out of the floating test because their digits can include e and f.
    bool floating = isFloatText(w) && !(w.size() > 2 && w[0] == '0' &&
                                        (w[1] == 'x' || w[1] == 'X'));
    if (context == CONST_LDC2) {
      if (floating) {
        uint64_t b;
        if (!parseDoubleText(w, &b))
          return failAt(*t, "bad double");
        return bits(CONSTANT_Double, b, index);
      }
      int64_t v;
      return integer(*t, INT64_MIN, INT64_MAX, &v) &&
             bits(CONSTANT_Long, static_cast<uint64_t>(v), index);
    }
    if (floating) {
      uint32_t b;
      if (!parseFloatText(w, &b))
        return failAt(*t, "bad float");
      return bits(CONSTANT_Float, b, index);
    }
    int64_t v;
    return integer(*t, INT32_MIN, UINT32_MAX, &v) &&
           bits(CONSTANT_Integer, static_cast<uint32_t>(v), index);
  }
  ti_++;
  // A class whose name is also a kind word, such as Integer, has to be written as Class Integer.
  return one(CONSTANT_Class, w, index);
}

// The access words up to (not including) token `limit`.
bool Parser::flags(FlagPlace place, uint16_t *value, size_t limit) {
  *value = 0;
  // Adds up flag words until a token is none of them, which is left for the caller. limit protects
  // a name that happens to spell a flag: in ".class public final" the last word stays the class
  // name.
  while (ti_ < limit) {
    const Tok *t = peek();
    if (t == nullptr)
      break;
    if (t->quoted)
      break;
    uint16_t bit = flagBit(place, t->text);
    // A hex word adds its bits as they are, which lets a listing carry bits that have no word for
    // this place.
    if (bit == 0 && t->text.size() > 2 && t->text[0] == '0' &&
        (t->text[1] == 'x' || t->text[1] == 'X')) {
      int64_t v;
      if (!integer(*t, 0, 0xFFFF, &v))
        return false;
      bit = static_cast<uint16_t>(v);
    } else if (bit == 0) {
      break;
    }
    *value |= bit;
    ti_++;
  }
  return true;
}

static uint8_t constTag(std::string_view w) {
  static const struct {
    const char *word;
    uint8_t tag;
  } rows[] = {{"Utf8", CONSTANT_Utf8},
              {"Integer", CONSTANT_Integer},
              {"Float", CONSTANT_Float},
              {"Long", CONSTANT_Long},
              {"Double", CONSTANT_Double},
              {"Class", CONSTANT_Class},
              {"String", CONSTANT_String},
              {"Fieldref", CONSTANT_Fieldref},
              {"Methodref", CONSTANT_Methodref},
              {"InterfaceMethodref", CONSTANT_InterfaceMethodref},
              {"NameAndType", CONSTANT_NameAndType},
              {"MethodHandle", CONSTANT_MethodHandle},
              {"MethodType", CONSTANT_MethodType},
              {"Dynamic", CONSTANT_Dynamic},
              {"InvokeDynamic", CONSTANT_InvokeDynamic},
              {"Module", CONSTANT_Module},
              {"Package", CONSTANT_Package}};
  for (const auto &r : rows)
    if (w == r.word)
      return r.tag;
  return 0;
}

// .const #N Kind operands: kept until the pool ends, then resolved kind by
// kind (every entry names entries of lower tiers only by value).
bool Parser::constLine() {
  if (!pool_open_) {
    // Explicit indexes need an empty pool. Once a directive has added entries by value, the slots
    // are taken and a .const line could claim one twice.
    if (img_.pool.size() > 1 || class_seen_)
      return failEnd(".const after the pool");
    pool_open_ = true;
  }
  const Tok *n = need("#index");
  if (n == nullptr)
    return false;
  uint16_t index;
  // When indexOf has already reported something more exact, that message stays, because fail()
  // keeps the first.
  if (!indexToken(*n) || !indexOf(*n, &index))
    return failAt(*n, "expected #index");
  // Gaps are allowed and stay empty entries. The order rules out duplicates, and it also keeps the
  // second slot of a Long or Double unclaimed: after Long at #5 the next index is at least 7.
  if (index < pool_next_ || index == 0)
    return failAt(*n, "pool entries must come in ascending order");
  if (index > MAX_POOL - 1)
    return failAt(*n, "pool index out of range (at most #65534)");
  const Tok *k = need("constant kind");
  if (k == nullptr)
    return false;
  uint8_t tag = constTag(k->text);
  if (tag == 0 || k->quoted)
    return failAt(*k, "unknown constant kind");
  // The text of the line is kept and not its operands, since they may name entries that come
  // later.
  pending_.push_back({index, tag, line_no_, line_text_});
  pool_next_ =
      index + ((tag == CONSTANT_Long || tag == CONSTANT_Double) ? 2u : 1u);
  return true;
}

// A pool line in the plain form the listing writes (".const #N Kind ..."),
// noted without reading its operands: they are read once, when the pool is
// complete. False for any other line, which is then read in full.
bool Parser::quickConst(std::string_view line) {
  // This path only accepts and does not report. Whatever looks odd, a bad index or an unknown kind
  // included, gets false and goes to constLine, which knows the proper message. It applies once
  // the first .const line has opened the pool.
  if (line.size() < 12 || line.compare(0, 8, ".const #") != 0)
    return false;
  size_t i = 8;
  uint32_t index = 0;
  // The bound on index stops the loop on long digit strings before the value can overflow; the
  // next character is then a digit and not a blank, so the line is declined.
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && index < 65536)
    index = index * 10 + static_cast<uint32_t>(line[i++] - '0');
  if (i == 8 || i >= line.size() || line[i] != ' ' || index > MAX_POOL - 1 ||
      index < pool_next_ || index == 0)
    return false;
  size_t start = ++i;
  while (i < line.size() && line[i] != ' ')
    i++;
  uint8_t tag = constTag(line.substr(start, i - start));
  if (tag == 0)
    return false;
  pending_.push_back({index, tag, line_no_, line});
  pool_next_ =
      index + ((tag == CONSTANT_Long || tag == CONSTANT_Double) ? 2u : 1u);
  return true;
}

// Turns the pending .const lines into entries. It runs when the first other directive or the end
// of the class arrives, and must finish before anything else looks at the pool.
bool Parser::resolvePool() {
  pool_open_ = false;
  if (pending_.empty())
    return true;
  // All claimed slots are made at once, so entries added by value during the passes go behind
  // them. A Long at #65534 would make pool_next_ 65536, hence the cap.
  img_.pool.assign(pool_next_ > 65535 ? 65535 : pool_next_, PoolEntry{});
  // The line's tokens stay where they are (callers hold references to
  // them): the pool lines are read into a vector of their own.
  unsigned saved_line = line_no_;
  size_t saved_ti = ti_, saved_n = ntoks_, saved_length = line_length_;
  // Swapping vectors leaves references to their elements valid, so the directive that set this off
  // still has its own tokens afterwards.
  std::swap(toks_, pool_toks_);
  bool ok = true;
  // One pass for each tier, lowest first. When an operand is given by value, its listed entry is
  // then already in the index and is found, not added a second time.
  for (int tier = 0; tier <= 3 && ok; tier++) {
    for (PendingConst &p : pending_) {
      if (poolTier(p.tag) != tier)
        continue;
      // Errors in an operand should name the .const line, not the line that ended the pool.
      line_no_ = p.line;
      if (!tokenize(p.text)) {
        ok = false;
        break;
      }
      ti_ = 3; // past .const #N Kind
      PoolEntry e;
      e.tag = p.tag;
      int64_t v = 0;
      const Tok *t;
      switch (p.tag) {
      case CONSTANT_Utf8:
        t = need("string");
        if (t == nullptr) {
          ok = false;
          break;
        }
        if (t->value().size() > 65535) {
          ok = failAt(*t, "string over 65535 bytes");
          break;
        }
        e.bytes.assign(t->value());
        break;
      case CONSTANT_Integer:
        ok = intOp("value", INT32_MIN, UINT32_MAX, &v);
        e.bits = static_cast<uint32_t>(v);
        break;
      case CONSTANT_Long:
        ok = intOp("value", INT64_MIN, INT64_MAX, &v);
        e.bits = static_cast<uint64_t>(v);
        break;
      case CONSTANT_Float: {
        uint32_t b = 0;
        t = need("value");
        ok = t != nullptr &&
             (parseFloatText(t->text, &b) || failAt(*t, "bad float"));
        e.bits = b;
        break;
      }
      case CONSTANT_Double:
        t = need("value");
        ok = t != nullptr &&
             (parseDoubleText(t->text, &e.bits) || failAt(*t, "bad double"));
        break;
      case CONSTANT_Class:
      case CONSTANT_String:
      case CONSTANT_MethodType:
      case CONSTANT_Module:
      case CONSTANT_Package: ok = utf8Op("name", &e.a); break;
      case CONSTANT_NameAndType:
        ok = utf8Op("name", &e.a) && utf8Op("descriptor", &e.b);
        break;
      case CONSTANT_Fieldref:
      case CONSTANT_Methodref:
      case CONSTANT_InterfaceMethodref:
        ok = oneOp(CONSTANT_Class, "class", &e.a) && natOp(&e.b);
        break;
      case CONSTANT_MethodHandle: {
        t = need("reference kind");
        if (t == nullptr) {
          ok = false;
          break;
        }
        e.kind = refKindOf(t->text);
        if (e.kind == 0) {
          ok = integer(*t, 0, 255, &v);
          e.kind = static_cast<uint8_t>(v);
        }
        ok = ok && refOp(&e.a);
        break;
      }
      case CONSTANT_Dynamic:
      case CONSTANT_InvokeDynamic:
        ok = intOp("bootstrap method", 0, 65535, &v) && natOp(&e.b);
        e.a = static_cast<uint16_t>(v);
        break;
      default: break;
      }
      // A break inside the switch leaves only the switch, so ok carries the failure here. Leftover
      // text on a pool line is an error as well.
      ok = ok && atEnd();
      if (!ok)
        break;
      // Stored after the operands are read, because reading them may add entries and move the
      // pool's storage. That is why the entry is built in a local.
      img_.pool[p.index] = std::move(e);
      index_.add(img_.pool, p.index);
    }
  }
  // Swapped back on failure too.
  std::swap(toks_, pool_toks_);
  if (!ok)
    return false;
  line_no_ = saved_line;
  ntoks_ = saved_n;
  ti_ = saved_ti;
  line_length_ = saved_length;
  pending_.clear();
  return ok;
}

// ---------------------------------------------------------------------------
// Classes and members.

bool Parser::beginClass() {
  started_ = true;
  asm_mode_ = false;
  class_seen_ = false;
  super_seen_ = false;
  img_ = ClassImage{};
  // Slot 0 exists but holds no entry, so the first one added gets index 1.
  img_.pool.resize(1);
  // The version of a class that has no .bytecode line.
  img_.major = 49;
  img_.minor = 0;
  class_major_ = comment_major_;
  class_minor_ = comment_minor_ >= 0 ? comment_minor_ : 0;
  // Used up by this class, so a later one without a version comment does not inherit it.
  comment_major_ = comment_minor_ = -1;
  deferred_.clear();
  interfaces_.clear();
  index_.clear();
  pending_.clear();
  pool_open_ = false;
  pool_next_ = 1;
  ctx_ = CTX_CLASS;
  block_ = BLOCK_NONE;
  clearOverrides();
  throws_ = -1;
  return true;
}

// Checks that nothing is left open before a new member, a new .class or the end of the class. A
// field needs no end of its own and is simply closed; methods, records and blocks must have been
// ended.
bool Parser::closeMember() {
  if (block_ != BLOCK_NONE)
    return failEnd("block not ended");
  if (record_open_) {
    // The error is reported where the record began, since the missing line could belong anywhere
    // after it.
    line_no_ = record_line_;
    return fail(1, "record not ended (.end record)");
  }
  if (code_.open || ctx_ == CTX_METHOD) {
    // A code body may stand outside a method (on a field, as a Code
    // attribute out of its place): then its own first line is the place.
    line_no_ = ctx_ == CTX_METHOD ? member_line_ : code_.line;
    return fail(1, "method not ended (.end method)");
  }
  ctx_ = CTX_CLASS;
  throws_ = -1;
  return true;
}

// Finishes the class and moves it to *out. Without a class it does nothing and succeeds.
bool Parser::endClass() {
  if (!started_)
    return true;
  if (pool_open_ && !resolvePool())
    return false;
  if (!closeMember())
    return false;
  if (!class_seen_)
    return failEnd("class without .class or .interface");
  // 0x0200 is the interface flag.
  if (!asm_mode_ && (img_.flags & 0x0200) != 0) {
    // Interface methods with bodies need version 52: the version the
    // comment states, or 52.0. Any other classic class stays at 49.0, which
    // needs no stack map frames.
    bool bodies = false;
    // <clinit> does not count as a body here, because interfaces could have static initializers
    // long before version 52.
    for (const MemberImage &m : img_.methods)
      for (const AttrImage &a : m.attrs)
        if (a.name < img_.pool.size() && img_.pool[a.name].bytes == "Code" &&
            m.name < img_.pool.size() && img_.pool[m.name].bytes != "<clinit>")
          bodies = true;
    if (bodies) {
      img_.major =
          static_cast<uint16_t>(class_major_ >= 52 ? class_major_ : 52);
      img_.minor = static_cast<uint16_t>(class_major_ >= 52 ? class_minor_ : 0);
    }
  }
  // This waits until the whole class is read because the line that shows a class to be an
  // interface may come after the call. Classes not in interfaces_ keep their Methodref.
  for (const Deferred &d : deferred_) {
    std::string_view s = d.joined;
    size_t paren = s.find('(');
    size_t slash = s.rfind('/', paren);
    if (interfaces_.count(std::string(s.substr(0, slash))) == 0)
      continue;
    uint16_t index;
    if (!ref(CONSTANT_InterfaceMethodref, s.substr(0, slash),
             s.substr(slash + 1, paren - slash - 1), s.substr(paren), &index))
      return false;
    // The new index has the same two bytes as the old one, so the operand is patched in place and
    // no offset moves. The Methodref stays in the pool, perhaps unused.
    std::string &body = img_.methods[d.method].attrs[d.attr].body;
    if (d.pos + 2 <= body.size())
      patch2(&body, d.pos, index);
  }
  // ".super none" also counts as seen and keeps index 0; only a class with no .super line gets
  // java/lang/Object.
  if (!super_seen_ && !failed_) {
    uint16_t s;
    if (!one(CONSTANT_Class, "java/lang/Object", &s))
      return false;
    img_.super_class = s;
  }
  out_->push_back(std::move(img_));
  started_ = false;
  return true;
}

// A class-level directive starts a new class after a classic class whose
// .class line has been read (the assembly listing ends each with .end
// class).
bool Parser::ensureClass(const Tok &d) {
  // The directives that can open a class. In assembly mode .source is an ordinary attribute and
  // does not begin a new one.
  bool starter = d.is(".bytecode") || d.is(".const") || d.is(".class") ||
                 d.is(".interface") || (d.is(".source") && !asm_mode_);
  if (started_ && class_seen_ && starter && !asm_mode_) {
    if (!endClass())
      return false;
  }
  if (!started_)
    beginClass();
  // Any directive other than .const ends the list of pool lines. .poolcount resolves the pool
  // itself, after reading its operand.
  if (pool_open_ && !d.is(".const") && !d.is(".poolcount") && !resolvePool())
    return false;
  return true;
}

// Adds a finished attribute to the open code body or to the current list. name is used only when
// no .attrname came before. Both overrides are cleared, and a following .throws starts a new
// Exceptions attribute.
bool Parser::addAttr(const char *name, std::string body) {
  AttrImage a;
  if (!attrName(name, &a.name))
    return false;
  if (body.size() > UINT32_MAX)
    return failEnd("attribute too long");
  // A stated length is written even when it is wrong, so that a malformed class can be reproduced.
  a.length =
      length_set_ ? length_override_ : static_cast<uint32_t>(body.size());
  a.body = std::move(body);
  clearOverrides();
  throws_ = -1;
  // (A classic listing's directives in a body are the method's.)
  if (code_.open && (asm_mode_ || ctx_ != CTX_METHOD)) {
    SubAttr s;
    s.kind = SUB_RAW;
    s.raw = std::move(a);
    code_.subs.push_back(std::move(s));
  } else {
    list().push_back(std::move(a));
  }
  return true;
}

bool Parser::run() {
  size_t pos = 0;
  // The test is <= so that text after the last newline is read, and text that ends in a newline
  // gives one more empty line, which does no harm.
  while (pos <= text_.size() && !failed_) {
    size_t end = text_.find('\n', pos);
    if (end == std::string_view::npos)
      end = text_.size();
    line_no_++;
    line_text_ = text_.substr(pos, end - pos);
    // These are comments to tokenize(), so they have to be looked at before it drops them.
    if (line_text_.compare(0, 12, ";    Major: ") == 0 ||
        line_text_.compare(0, 12, ";    Minor: ") == 0) {
      // The version comment of the Jasmin listing.
      int v = atoi(std::string(line_text_.substr(12, 6)).c_str());
      (line_text_[5] == 'M' && line_text_[6] == 'a' ? comment_major_
                                                    : comment_minor_) =
          v >= 0 && v <= 65535 ? v : 0;
    }
    // The quick path skips tokenize(); a line it declines goes the normal way.
    if (pool_open_ && quickConst(line_text_)) {
      pos = end + 1;
      continue;
    }
    if (!tokenize(line_text_))
      return false;
    if (ntoks_ != 0 && !line())
      return false;
    pos = end + 1;
  }
  if (failed_)
    return false;
  // The last line is over, so errors about things left open get column 1.
  line_length_ = 0;
  // The end of the text ends the class as well, so the last one may lack .end class.
  if (started_)
    return endClass();
  if (out_->empty()) {
    line_no_ = 1;
    return fail(1, "no class in the input");
  }
  return true;
}

bool Parser::line() {
  const Tok &first = toks_[0];
  ti_ = 1;
  // Switch rows come before the label test, because a lookupswitch row such as "1: L5" looks like
  // a label followed by an instruction.
  if (code_.open && code_.sw.open)
    return switchRow(first);
  if (!first.quoted && first.text.size() > 1 && first.text.back() == ':') {
    // A label: only in a body.
    if (ctx_ != CTX_METHOD && !code_.open)
      return failAt(first, "label outside a method");
    // A body has no opening directive: the first label, instruction or code directive in a method
    // opens it.
    if (!code_.open && !openCode(first))
      return false;
    return codeLine(first);
  }
  if (first.quoted || first.text[0] != '.') {
    if (ctx_ == CTX_METHOD || code_.open) {
      if (!code_.open && !openCode(first))
        return false;
      return codeLine(first);
    }
    return failAt(first, "expected a directive");
  }
  return directive(first);
}

// Tries each reader in turn: the open block, the open code body, the class directives, the
// attributes, and last the directives that open a body. A reader that does not know the word
// clears handled and takes no token, so the next one starts from the same place.
bool Parser::directive(const Tok &d) {
  if (block_ != BLOCK_NONE)
    return blockRow(d);
  if (code_.open)
    return codeLine(d);
  bool handled = false;
  // A reader that returns false has recorded an error, so !failed_ gives the right result for both
  // failing and handled.
  if (!classDirective(d, &handled) || handled)
    return !failed_;
  if (d.is(".source") && (!started_ || (class_seen_ && !asm_mode_)) &&
      !ensureClass(d))
    return false;
  if (pool_open_ && !resolvePool())
    return false;
  if (!started_)
    return failAt(d, "directive before the class");
  if (!attributeDirective(d, &handled))
    return false;
  if (handled)
    return true;
  // In assembly mode these may open a body outside a method too, which openCode allows.
  if ((ctx_ == CTX_METHOD || asm_mode_) &&
      (d.is(".limit") || d.is(".line") || d.is(".var") || d.is(".catch") ||
       d.is(".bytes") || d.is(".linenumbertable") ||
       d.is(".localvariabletable") || d.is(".localvariabletypetable") ||
       d.is(".stackmaptable"))) {
    if (!openCode(d))
      return false;
    return codeLine(d);
  }
  return failAt(d, "unknown directive");
}

bool Parser::classDirective(const Tok &d, bool *handled) {
  *handled = true;
  std::string_view w = d.text;
  if (w == ".bytecode") {
    if (started_ && class_seen_ && asm_mode_)
      return failAt(d, ".bytecode inside a class (missing .end class)");
    if (!ensureClass(d))
      return false;
    if (img_.pool.size() > 1 || class_seen_)
      return failAt(d, ".bytecode must come first");
    asm_mode_ = true;
    const Tok *v = need("version");
    if (v == nullptr)
      return false;
    std::string_view s = v->text;
    size_t dot = s.find('.');
    // Copies of the token, so that an error in either half still points at its column. "52.0"
    // gives 52 and 0, and "52" alone gets minor 0.
    Tok major = *v, minor = *v;
    major.text = s.substr(0, dot);
    minor.text = dot == std::string_view::npos ? "0" : s.substr(dot + 1);
    int64_t a, b;
    if (!integer(major, 0, 65535, &a) || !integer(minor, 0, 65535, &b))
      return false;
    img_.major = static_cast<uint16_t>(a);
    img_.minor = static_cast<uint16_t>(b);
    return atEnd();
  }
  if (w == ".const") {
    if (!ensureClass(d))
      return false;
    return constLine();
  }
  if (w == ".poolcount") {
    if (!ensureClass(d))
      return false;
    int64_t n;
    if (!intOp("count", 1, 65535, &n))
      return false;
    if (!resolvePool())
      return false;
    // The count may equal the number of slots or be one less. With 10 slots, slot 0 included, 9
    // and 10 pass while 8 and 11 fail.
    if (static_cast<size_t>(n) + 1 < img_.pool.size() ||
        static_cast<size_t>(n) > img_.pool.size())
      return failAt(d, "pool count does not fit the entries");
    img_.pool_count = static_cast<uint32_t>(n);
    return atEnd();
  }
  if (w == ".class" || w == ".interface") {
    if (started_ && class_seen_ && asm_mode_)
      return failAt(d, "second .class (missing .end class)");
    if (!ensureClass(d) || !closeMember())
      return false;
    uint16_t f;
    // The last word is the name, whatever it spells.
    if (!flags(FLAGS_CLASS, &f, ntoks_ > 0 ? ntoks_ - 1 : 0))
      return false;
    if (w == ".interface")
      f |= 0x0200;
    else if (!asm_mode_)
      f |= 0x0020; // the classic assembler's ACC_SUPER
    img_.flags = f;
    class_seen_ = true;
    // Looked at before oneOp takes the token. A class that is itself an interface has its own
    // static and special calls corrected by endClass.
    if (const Tok *n = peek();
        n != nullptr && !indexToken(*n) && (f & 0x0200) != 0)
      interfaces_.insert(std::string(n->value()));
    return oneOp(CONSTANT_Class, "class name", &img_.this_class) && atEnd();
  }
  if (w == ".end") {
    const Tok *what = need("what ends");
    if (what == nullptr)
      return false;
    if (what->is("class")) {
      if (!started_)
        return failAt(*what, ".end class outside a class");
      return atEnd() && endClass();
    }
    if (what->is("field")) {
      if (ctx_ != CTX_FIELD)
        return failAt(*what, ".end field outside a field");
      ctx_ = CTX_CLASS;
      throws_ = -1;
      return atEnd();
    }
    if (what->is("component")) {
      if (ctx_ != CTX_COMPONENT)
        return failAt(*what, ".end component outside a component");
      ctx_ = CTX_CLASS;
      throws_ = -1;
      return atEnd();
    }
    if (what->is("record")) {
      // The components must be closed first, as ctx_ still points at the last one until .end
      // component.
      if (!record_open_ || ctx_ == CTX_COMPONENT)
        return failAt(*what, ".end record outside a record");
      if (!atEnd())
        return false;
      std::string body;
      // The count, then for each component its name, descriptor and attributes. Each attribute
      // keeps its own length field, which may be a stated one.
      put2(&body, static_cast<uint32_t>(components_.size()));
      for (const MemberImage &c : components_) {
        put2(&body, c.name);
        put2(&body, c.descriptor);
        put2(&body, static_cast<uint32_t>(c.attrs.size()));
        for (const AttrImage &a : c.attrs) {
          put2(&body, a.name);
          put4(&body, a.length);
          body += a.body;
        }
      }
      record_open_ = false;
      components_.clear();
      // The overrides stated before .record were set aside so that the components' attributes
      // would not take them; now they apply to Record itself.
      name_set_ = record_name_set_;
      name_override_ = record_name_index_;
      length_set_ = record_length_set_;
      length_override_ = record_length_;
      return addAttr("Record", std::move(body));
    }
    if (what->is("method")) {
      if (ctx_ != CTX_METHOD)
        return failAt(*what, ".end method outside a method");
      // Reached only for a method without an open body, such as an abstract one; with a body,
      // codeLine handles .end method.
      ctx_ = CTX_CLASS;
      throws_ = -1;
      return atEnd();
    }
    return failAt(*what, "unknown .end");
  }
  if (!started_) {
    *handled = false;
    // The word is left to directive(), which either starts a class with .source or reports that
    // there is none.
    return true;
  }
  if (w == ".super") {
    // A field may stand without .end field, so a class-level directive ends it here.
    if (ctx_ == CTX_FIELD)
      ctx_ = CTX_CLASS;
    super_seen_ = true;
    return classOrNone(&img_.super_class) && atEnd();
  }
  if (w == ".implements") {
    if (ctx_ == CTX_FIELD)
      ctx_ = CTX_CLASS;
    uint16_t i;
    if (const Tok *n = peek(); n != nullptr && !indexToken(*n))
      interfaces_.insert(std::string(n->value()));
    if (!oneOp(CONSTANT_Class, "interface", &i))
      return false;
    if (img_.interfaces.size() >= 65535)
      return failAt(d, "too many interfaces");
    img_.interfaces.push_back(i);
    return atEnd();
  }
  if (w == ".field" || w == ".method") {
    if (!closeMember())
      return false;
    if (!class_seen_)
      return failAt(d, "member before .class");
    MemberImage m;
    bool field = w == ".field";
    std::vector<MemberImage> &members = field ? img_.fields : img_.methods;
    if (members.size() >= 65535)
      return failAt(d, "too many members");
    // The words before the name: a field's name and descriptor are the two
    // words before its '=' (or the end), a method's the last word when it
    // joins them, else the last two.
    size_t names = ntoks_;
    if (field) {
      for (size_t k = ti_; k < ntoks_; k++)
        if (toks_[k].is("=")) {
          names = k;
          break;
        }
      names = names >= 2 ? names - 2 : 0;
    } else if (ntoks_ > 0) {
      const Tok &last = toks_[ntoks_ - 1];
      // A word that starts with '(' is a descriptor alone, so the name is the word before it.
      bool joined = !last.quoted && !indexToken(last) && last.text[0] != '(' &&
                    last.text.find('(') != std::string_view::npos;
      names = joined ? ntoks_ - 1 : (ntoks_ >= 2 ? ntoks_ - 2 : 0);
    }
    if (!flags(field ? FLAGS_FIELD : FLAGS_METHOD, &m.flags, names))
      return false;
    const Tok *n = need("name");
    if (n == nullptr)
      return false;
    if (indexToken(*n)) {
      if (!indexOf(*n, &m.name))
        return false;
    } else if (!field && !n->quoted &&
               n->text.find('(') != std::string_view::npos) {
      size_t paren = n->text.find('(');
      if (!utf8(n->text.substr(0, paren), &m.name) ||
          !utf8(n->text.substr(paren), &m.descriptor))
        return false;
      // Null now means that the descriptor has been read already.
      n = nullptr;
    } else if (!utf8(n->value(), &m.name)) {
      return false;
    }
    if (n != nullptr && !utf8Op("descriptor", &m.descriptor))
      return false;
    bool constant = false;
    if (field && wordIs("=")) {
      // The classic form: the constant after '=', typed by the descriptor.
      std::string_view desc =
          m.descriptor < img_.pool.size()
              ? std::string_view(img_.pool[m.descriptor].bytes)
              : std::string_view();
      const Tok *v = peek();
      uint16_t c;
      if (v == nullptr)
        return failEnd("missing constant value");
      bool ok;
      // A quoted string, an index or a String field goes through the general reader, where a kind
      // word may also be given.
      if (v->quoted || indexToken(*v) || desc == "Ljava/lang/String;") {
        ok = constOp(CONST_ANY, &c);
      } else if (desc == "J" || desc == "D") {
        ok = constOp(CONST_LDC2, &c);
      } else if (desc == "F") {
        // Read as a float whatever it looks like: "= 1" on a field of type F must give a Float and
        // not the Integer that constOp would make.
        uint32_t b;
        ti_++;
        ok = (parseFloatText(v->text, &b) || failAt(*v, "bad float")) &&
             bits(CONSTANT_Float, b, &c);
      } else {
        ok = constOp(CONST_LDC, &c);
      }
      if (!ok)
        return false;
      std::string body;
      put2(&body, c);
      // The member goes into its list before addAttr, so that list() returns the new field's
      // attributes.
      members.push_back(std::move(m));
      ctx_ = field ? CTX_FIELD : CTX_METHOD;
      constant = true;
      if (!addAttr("ConstantValue", std::move(body)))
        return false;
    }
    if (!constant) {
      members.push_back(std::move(m));
      ctx_ = field ? CTX_FIELD : CTX_METHOD;
    }
    member_line_ = line_no_;
    throws_ = -1;
    return atEnd();
  }
  *handled = false;
  return true;
}

// Reads one attribute directive. Simple ones are added at once; those with rows set block_ and
// finish at their .end. It is called from directive() and, inside a body, from codeLine(), and
// addAttr picks the right list in both cases.
bool Parser::attributeDirective(const Tok &d, bool *handled) {
  if (!jasminDirective(d, handled) || *handled)
    return !failed_;
  *handled = true;
  std::string_view w = d.text;
  std::string body;
  if (w == ".attrname") {
    const Tok *t = need("name");
    if (t == nullptr)
      return false;
    if (indexToken(*t)) {
      if (!indexOf(*t, &name_override_))
        return false;
    } else if (!utf8(t->value(), &name_override_)) {
      return false;
    }
    name_set_ = true;
    throws_ = -1;
    return atEnd();
  }
  if (w == ".attrlength") {
    int64_t n;
    if (!intOp("length", 0, UINT32_MAX, &n))
      return false;
    length_set_ = true;
    length_override_ = static_cast<uint32_t>(n);
    return atEnd();
  }
  // An attribute given as bytes: name, length, hex digits. The length is written as stated and
  // need not match the digits, which may be missing altogether.
  if (w == ".attribute") {
    uint16_t name;
    if (!utf8Op("attribute name", &name))
      return false;
    int64_t n;
    if (!intOp("length", 0, UINT32_MAX, &n))
      return false;
    if (const Tok *h = next()) {
      std::string_view s = h->text;
      if (h->quoted || s.size() % 2 != 0)
        return failAt(*h, "expected hex bytes");
      body.reserve(s.size() / 2);
      for (size_t i = 0; i < s.size(); i += 2) {
        auto hv = [](char c) {
          return c >= '0' && c <= '9'   ? c - '0'
                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                        : -1;
        };
        int hi = hv(s[i]), lo = hv(s[i + 1]);
        if (hi < 0 || lo < 0)
          return failAt(*h, "expected hex bytes");
        body.push_back(static_cast<char>(hi * 16 + lo));
      }
    }
    if (!atEnd())
      return false;
    // Name and length go through the overrides, so addAttr ignores the empty name it is given and
    // keeps the stated length.
    name_set_ = true;
    name_override_ = name;
    length_set_ = true;
    length_override_ = static_cast<uint32_t>(n);
    return addAttr("", std::move(body));
  }
  if (w == ".source" || w == ".signature") {
    uint16_t i;
    if (!utf8Op("name", &i) || !atEnd())
      return false;
    put2(&body, i);
    return addAttr(w == ".source" ? "SourceFile" : "Signature",
                   std::move(body));
  }
  if (w == ".constantvalue") {
    uint16_t i;
    if (!constOp(CONST_ANY, &i) || !atEnd())
      return false;
    put2(&body, i);
    return addAttr("ConstantValue", std::move(body));
  }
  if (w == ".debug") {
    const Tok *t = need("text");
    if (t == nullptr || !atEnd())
      return false;
    return addAttr("SourceDebugExtension", std::string(t->value()));
  }
  if (w == ".deprecated" || w == ".synthetic") {
    if (!atEnd())
      return false;
    return addAttr(w == ".deprecated" ? "Deprecated" : "Synthetic", "");
  }
  if (w == ".nesthost" || w == ".modulemainclass") {
    uint16_t i;
    if (!oneOp(CONSTANT_Class, "class name", &i) || !atEnd())
      return false;
    put2(&body, i);
    return addAttr(w == ".nesthost" ? "NestHost" : "ModuleMainClass",
                   std::move(body));
  }
  if (w == ".nestmembers" || w == ".permittedsubclasses" ||
      w == ".modulepackages") {
    // Room for the count, which is known only after the last name.
    put2(&body, 0);
    uint32_t n = 0;
    uint8_t tag = w == ".modulepackages" ? CONSTANT_Package : CONSTANT_Class;
    while (peek() != nullptr) {
      uint16_t i;
      if (!oneOp(tag, "name", &i))
        return false;
      if (++n > 65535)
        return failEnd("too many entries");
      put2(&body, i);
    }
    patch2(&body, 0, n);
    return addAttr(w == ".nestmembers"           ? "NestMembers"
                   : w == ".permittedsubclasses" ? "PermittedSubclasses"
                                                 : "ModulePackages",
                   std::move(body));
  }
  if (w == ".enclosing") {
    uint16_t c, m;
    if (!oneOp(CONSTANT_Class, "class name", &c))
      return false;
    // EnclosingMethod uses index 0 when the class is not enclosed by a method.
    if (wordIs("none"))
      m = 0;
    else if (!natOp(&m))
      return false;
    if (!atEnd())
      return false;
    put2(&body, c);
    put2(&body, m);
    return addAttr("EnclosingMethod", std::move(body));
  }
  // Repeated .throws lines build one Exceptions attribute. Without a class name the line makes an
  // attribute with an empty list.
  if (w == ".throws") {
    uint16_t c = 0;
    bool has = peek() != nullptr;
    if (has && !oneOp(CONSTANT_Class, "class name", &c))
      return false;
    if (!atEnd())
      return false;
    std::vector<AttrImage> &l = list();
    // Joins the earlier attribute only if it is still the last of this list and no override asks
    // for a separate one.
    if (throws_ >= 0 && !name_set_ && !length_set_ && !code_.open &&
        static_cast<size_t>(throws_) + 1 == l.size()) {
      AttrImage &a = l[static_cast<size_t>(throws_)];
      if (has) {
        uint32_t n = (static_cast<uint8_t>(a.body[0]) << 8) |
                     static_cast<uint8_t>(a.body[1]);
        if (n == 65535)
          return failAt(d, "too many exceptions");
        patch2(&a.body, 0, n + 1);
        put2(&a.body, c);
        // A length stated on the first line stays; otherwise it follows the body as it grows.
        if (!throws_length_set_)
          a.length = static_cast<uint32_t>(a.body.size());
      }
      return true;
    }
    put2(&body, has ? 1 : 0);
    if (has)
      put2(&body, c);
    // Remembered here because addAttr clears the override.
    bool length_set = length_set_;
    if (!addAttr("Exceptions", std::move(body)))
      return false;
    if (!code_.open) {
      throws_ = static_cast<int>(list().size() - 1);
      throws_length_set_ = length_set;
    }
    return true;
  }
  if (w == ".annotations" || w == ".parameterannotations" ||
      w == ".typeannotations") {
    const Tok *v = need("visible or invisible");
    if (v == nullptr || !atEnd())
      return false;
    bool visible = v->is("visible");
    if (!visible && !v->is("invisible"))
      return failAt(*v, "expected visible or invisible");
    if (w == ".annotations") {
      block_ = BLOCK_ANNOTATIONS;
      block_name_ =
          visible ? "RuntimeVisibleAnnotations" : "RuntimeInvisibleAnnotations";
    } else if (w == ".parameterannotations") {
      block_ = BLOCK_PARAMETER_ANNOTATIONS;
      block_name_ = visible ? "RuntimeVisibleParameterAnnotations"
                            : "RuntimeInvisibleParameterAnnotations";
    } else {
      block_ = BLOCK_TYPE_ANNOTATIONS;
      block_name_ = visible ? "RuntimeVisibleTypeAnnotations"
                            : "RuntimeInvisibleTypeAnnotations";
    }
    saveBlockOverrides();
    block_body_.clear();
    block_rows_ = 0;
    param_rows_ = 0;
    block_fixes_.clear();
    // The parameter count takes one byte, the annotation count two. Both are placeholders at
    // offset 0 until the block ends.
    if (block_ == BLOCK_PARAMETER_ANNOTATIONS)
      put1(&block_body_, 0);
    else
      put2(&block_body_, 0);
    return true;
  }
  if (w == ".record") {
    if (ctx_ != CTX_CLASS || code_.open || record_open_)
      return failAt(d, ".record stands in a class's attributes");
    if (!atEnd())
      return false;
    record_open_ = true;
    record_line_ = line_no_;
    components_.clear();
    record_name_set_ = name_set_;
    record_name_index_ = name_override_;
    record_length_set_ = length_set_;
    record_length_ = length_override_;
    clearOverrides();
    return true;
  }
  // ctx_ must be back at the class, so the component before this one has to have ended with .end
  // component.
  if (w == ".component") {
    if (!record_open_ || ctx_ != CTX_CLASS)
      return failAt(d, ".component outside a record");
    if (components_.size() == 65535)
      return failAt(d, "too many components");
    MemberImage c;
    if (!utf8Op("name", &c.name) || !utf8Op("descriptor", &c.descriptor) ||
        !atEnd())
      return false;
    components_.push_back(std::move(c));
    ctx_ = CTX_COMPONENT;
    throws_ = -1;
    return true;
  }
  if (w == ".module") {
    module_head_.clear();
    for (int k = 0; k < 5; k++) {
      module_part_[k].clear();
      module_rows_[k] = 0;
    }
    uint16_t name, version = 0;
    int64_t flags;
    if (!oneOp(CONSTANT_Module, "module name", &name) ||
        !intOp("flags", 0, 65535, &flags))
      return false;
    // "none" leaves the version at index 0.
    if (!wordIs("none") && !utf8Op("version", &version))
      return false;
    if (!atEnd())
      return false;
    put2(&module_head_, name);
    put2(&module_head_, static_cast<uint32_t>(flags));
    put2(&module_head_, version);
    saveBlockOverrides();
    block_ = BLOCK_MODULE;
    return true;
  }
  if (w == ".moduletarget") {
    uint16_t i;
    if (!utf8Op("platform", &i) || !atEnd())
      return false;
    put2(&body, i);
    return addAttr("ModuleTarget", std::move(body));
  }
  if (w == ".moduleresolution") {
    int64_t flags;
    if (!intOp("flags", 0, 65535, &flags) || !atEnd())
      return false;
    put2(&body, static_cast<uint32_t>(flags));
    return addAttr("ModuleResolution", std::move(body));
  }
  if (w == ".modulehashes") {
    uint16_t algorithm;
    if (!utf8Op("algorithm", &algorithm) || !atEnd())
      return false;
    // The head buffer and section 0 are shared with .module. Only one block is open at a time, so
    // the two do not meet.
    module_head_.clear();
    put2(&module_head_, algorithm);
    module_rows_[0] = 0;
    module_part_[0].clear();
    saveBlockOverrides();
    block_ = BLOCK_HASHES;
    return true;
  }
  if (w == ".annotationdefault") {
    // false asks for a bare value, with no annotation type in front.
    if (!elementTree(false, &body) || !atEnd())
      return false;
    return addAttr("AnnotationDefault", std::move(body));
  }
  Block b = BLOCK_NONE;
  const char *name = nullptr;
  if (w == ".innerclasses") {
    b = BLOCK_INNER;
    name = "InnerClasses";
  } else if (w == ".methodparameters") {
    b = BLOCK_PARAMETERS;
    name = "MethodParameters";
  } else if (w == ".bootstrapmethods") {
    b = BLOCK_BOOTSTRAP;
    name = "BootstrapMethods";
  }
  if (b != BLOCK_NONE) {
    if (code_.open)
      return failAt(d, "this table does not stand in code");
    if (!atEnd())
      return false;
    bool length_set = length_set_;
    uint32_t length = length_override_;
    if (!addAttr(name, ""))
      return false;
    // The block's body is written at its end; the declared length kept.
    block_ = b;
    block_attr_ = list().size() - 1;
    // UINT32_MAX marks that no length was stated; blockRow replaces it with the real size. The
    // attribute is put into the list now and so keeps its place among the others.
    list()[block_attr_].length = length_set ? length : UINT32_MAX;
    block_body_.clear();
    block_rows_ = 0;
    return true;
  }
  *handled = false;
  return true;
}

// A row of a class or method block, or its end.
bool Parser::blockRow(const Tok &d) {
  // Annotation and module blocks come first, also inside code. The tables of a code body go on to
  // codeLine, and the rest of this method serves the three class and method tables.
  if (block_ >= BLOCK_ANNOTATIONS)
    return annotationRow(d);
  if (code_.open)
    return codeLine(d);
  std::string_view w = d.text;
  if (w == ".end") {
    const Tok *t = need("block name");
    if (t == nullptr || !atEnd())
      return false;
    const char *want = block_ == BLOCK_INNER        ? "innerclasses"
                       : block_ == BLOCK_PARAMETERS ? "methodparameters"
                                                    : "bootstrapmethods";
    if (!t->is(want))
      return failAt(*t, "this block is not ended here");
    std::string body;
    // MethodParameters counts its rows in one byte, the other two tables in two; the limit further
    // down follows from this.
    if (block_ == BLOCK_PARAMETERS)
      put1(&body, block_rows_);
    else
      put2(&body, block_rows_);
    body += block_body_;
    AttrImage &a = list()[block_attr_];
    if (a.length == UINT32_MAX)
      a.length = static_cast<uint32_t>(body.size());
    a.body = std::move(body);
    block_ = BLOCK_NONE;
    return true;
  }
  uint32_t most = block_ == BLOCK_PARAMETERS ? 255 : 65535;
  if (block_rows_ >= most)
    return failAt(d, "too many rows");
  if (block_ == BLOCK_INNER && w == ".inner") {
    uint16_t inner, outer, name, f;
    if (!classOrNone(&inner) || !classOrNone(&outer) ||
        !utf8OrNone("name", &name) || !flags(FLAGS_INNER, &f) || !atEnd())
      return false;
    put2(&block_body_, inner);
    put2(&block_body_, outer);
    put2(&block_body_, name);
    put2(&block_body_, f);
  } else if (block_ == BLOCK_PARAMETERS && w == ".parameter") {
    uint16_t name, f;
    if (!utf8OrNone("name", &name) || !flags(FLAGS_PARAMETER, &f) || !atEnd())
      return false;
    put2(&block_body_, name);
    put2(&block_body_, f);
  } else if (block_ == BLOCK_BOOTSTRAP && w == ".bootstrap") {
    uint16_t h;
    const Tok *t = peek();
    // #N here is the handle itself; otherwise a reference kind and a member follow.
    if (t != nullptr && indexToken(*t)) {
      ti_++;
      if (!indexOf(*t, &h))
        return false;
    } else if (!handleValue(&h)) {
      return false;
    }
    put2(&block_body_, h);
    size_t count_at = block_body_.size();
    put2(&block_body_, 0);
    uint32_t n = 0;
    while (peek() != nullptr) {
      uint16_t c;
      if (!constOp(CONST_ANY, &c))
        return false;
      if (++n > 65535)
        return failEnd("too many bootstrap arguments");
      put2(&block_body_, c);
    }
    patch2(&block_body_, count_at, n);
  } else {
    return failAt(d, "unexpected directive in this block");
  }
  // Counted after the row was read whole, so the count matches the rows in the body.
  block_rows_++;
  return true;
}

// A row of an annotation block, or its end.
bool Parser::annotationRow(const Tok &d) {
  if (block_ == BLOCK_JASMIN)
    return jasminRow(d);
  if (block_ == BLOCK_MODULE || block_ == BLOCK_HASHES)
    return moduleRow(d);
  std::string_view w = d.text;
  if (w == ".end") {
    const Tok *t = need("block name");
    if (t == nullptr || !atEnd())
      return false;
    const char *want = block_ == BLOCK_ANNOTATIONS ? "annotations"
                       : block_ == BLOCK_PARAMETER_ANNOTATIONS
                           ? "parameterannotations"
                           : "typeannotations";
    if (!t->is(want))
      return failAt(*t, (std::string(".") + want + " not ended").c_str());
    if (block_ == BLOCK_PARAMETER_ANNOTATIONS) {
      // The last parameter's count is still open at this point, as counts are written when the
      // next .param comes. With no .param the body is the single byte 0.
      if (block_rows_ > 0)
        patch2(&block_body_, param_count_at_, param_rows_);
      block_body_[0] = static_cast<char>(block_rows_);
    } else {
      patch2(&block_body_, 0, block_rows_);
    }
    block_ = BLOCK_NONE;
    restoreBlockOverrides();
    if (!addAttr(block_name_, std::move(block_body_)))
      return false;
    if (code_.open)
      code_.subs.back().fixes = std::move(block_fixes_);
    else if (!block_fixes_.empty())
      return failAt(d, "code offsets outside code");
    block_body_.clear();
    return true;
  }
  if (block_ == BLOCK_PARAMETER_ANNOTATIONS && w == ".param") {
    if (!atEnd())
      return false;
    if (block_rows_ == 255)
      return failAt(d, "more than 255 parameters");
    // Closes the previous parameter before starting this one. A parameter without annotations
    // keeps the count 0 and still holds its place.
    if (block_rows_ > 0)
      patch2(&block_body_, param_count_at_, param_rows_);
    block_rows_++;
    param_rows_ = 0;
    param_count_at_ = block_body_.size();
    put2(&block_body_, 0);
    return true;
  }
  if (w == ".annotation" && block_ != BLOCK_TYPE_ANNOTATIONS) {
    // The count an annotation belongs to: the current parameter's, or the whole block's.
    uint32_t &rows =
        block_ == BLOCK_PARAMETER_ANNOTATIONS ? param_rows_ : block_rows_;
    if (block_ == BLOCK_PARAMETER_ANNOTATIONS && block_rows_ == 0)
      return failAt(d, ".annotation before the first .param");
    if (rows == 65535)
      return failAt(d, "too many annotations");
    rows++;
    return elementTree(true, &block_body_) && atEnd();
  }
  if (w == ".typeannotation" && block_ == BLOCK_TYPE_ANNOTATIONS) {
    if (block_rows_ == 65535)
      return failAt(d, "too many annotations");
    block_rows_++;
    int64_t tt;
    if (!intOp("target type", 0, 255, &tt))
      return false;
    std::string &b = block_body_;
    put1(&b, static_cast<uint32_t>(tt));
    int64_t v;
    // Writes a zero offset and notes where to put the real one, since the label may be defined
    // further down.
    auto offset = [&]() {
      LabelRef r;
      if (!labelRef(&r))
        return false;
      block_fixes_.push_back({b.size(), r, LabelRef{}, false});
      put2(&b, 0);
      return true;
    };
    // The target type fixes the operands that follow it, one or two bytes each. An unknown type is
    // refused, because the length of its operands would not be known.
    switch (tt) {
    case 0x00:
    case 0x01:
    case 0x16:
      if (!intOp("index", 0, 255, &v))
        return false;
      put1(&b, static_cast<uint32_t>(v));
      break;
    case 0x10:
    case 0x17:
    case 0x42:
      if (!intOp("index", 0, 65535, &v))
        return false;
      put2(&b, static_cast<uint32_t>(v));
      break;
    case 0x11:
    case 0x12:
      for (int k = 0; k < 2; k++) {
        if (!intOp("index", 0, 255, &v))
          return false;
        put1(&b, static_cast<uint32_t>(v));
      }
      break;
    case 0x13:
    case 0x14:
    case 0x15: break;
    case 0x40:
    case 0x41: {
      if (!intOp("count", 0, 65535, &v))
        return false;
      put2(&b, static_cast<uint32_t>(v));
      for (int64_t k = 0; k < v; k++) {
        LabelRef from, to;
        if (!labelRef(&from) || !labelRef(&to))
          return false;
        // Each row takes three 16-bit fields: start, length, local. The first two are fixes on the
        // same label pair, the second marked as a length, so encodeSub stores to minus from.
        block_fixes_.push_back({b.size(), from, LabelRef{}, false});
        put2(&b, 0);
        block_fixes_.push_back({b.size(), from, to, true});
        put2(&b, 0);
        int64_t local;
        if (!intOp("local", 0, 65535, &local))
          return false;
        put2(&b, static_cast<uint32_t>(local));
      }
      break;
    }
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
      if (!offset())
        return false;
      break;
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
      if (!offset() || !intOp("type argument", 0, 255, &v))
        return false;
      put1(&b, static_cast<uint32_t>(v));
      break;
    default: return failAt(d, "unknown type annotation target");
    }
    if (!expectWord("path"))
      return false;
    int64_t n;
    if (!intOp("path length", 0, 255, &n))
      return false;
    put1(&b, static_cast<uint32_t>(n));
    // Each step of the path is a pair of bytes, so "path 2" is followed by four numbers.
    for (int64_t k = 0; k < 2 * n; k++) {
      if (!intOp("path entry", 0, 255, &v))
        return false;
      put1(&b, static_cast<uint32_t>(v));
    }
    return elementTree(true, &b) && atEnd();
  }
  return failAt(d, "unexpected directive in this block");
}

// The classic assembler's attribute directives, as the Jasmin listing
// writes them under -x: .signature_attr, .enclosing_method_attr, and the
// multi-line .inner_class_attr, .runtime_(in)visible_annotation, .param and
// .annotation_default, read line by line into one body.
bool Parser::jasminDirective(const Tok &d, bool *handled) {
  *handled = true;
  std::string_view w = d.text;
  std::string body;
  if (w == ".signature_attr") {
    uint16_t i;
    if (!utf8Op("signature", &i) || !atEnd())
      return false;
    put2(&body, i);
    return addAttr("Signature", std::move(body));
  }
  if (w == ".enclosing_method_attr") {
    uint16_t c, m = 0;
    const Tok *k = need("class");
    if (k == nullptr || !one(CONSTANT_Class, k->value(), &c))
      return false;
    const Tok *n = need("method name");
    const Tok *s = n != nullptr ? need("descriptor") : nullptr;
    if (s == nullptr || !atEnd() || !nat(n->value(), s->value(), &m))
      return false;
    put2(&body, c);
    put2(&body, m);
    return addAttr("EnclosingMethod", std::move(body));
  }
  bool visible = w == ".runtime_visible_annotation";
  if (visible || w == ".runtime_invisible_annotation") {
    jasmin_.clear();
    jasmin_body_.clear();
    jasmin_name_ =
        visible ? "RuntimeVisibleAnnotations" : "RuntimeInvisibleAnnotations";
    saveBlockOverrides();
    block_ = BLOCK_JASMIN;
    return jasminOpenList(d, visible) && atEnd();
  }
  if (w == ".param") {
    const Tok *k = need("annotation kind");
    if (k == nullptr || !atEnd())
      return false;
    bool v = k->is(".runtime_visible_annotation");
    if (!v && !k->is(".runtime_invisible_annotation"))
      return failAt(*k, "expected .runtime_visible_annotation");
    jasmin_.clear();
    jasmin_body_.clear();
    jasmin_name_ = v ? "RuntimeVisibleParameterAnnotations"
                     : "RuntimeInvisibleParameterAnnotations";
    saveBlockOverrides();
    block_ = BLOCK_JASMIN;
    jasmin_.push_back({J_PARAMS, 0, 0});
    // The parameter count is a single byte at offset 0, which jasminRow fills in when .param ends.
    put1(&jasmin_body_, 0);
    return true;
  }
  if (w == ".annotation_default") {
    jasmin_.clear();
    jasmin_body_.clear();
    jasmin_name_ = "AnnotationDefault";
    saveBlockOverrides();
    block_ = BLOCK_JASMIN;
    jasmin_.push_back({J_DEFAULT, 0, 0});
    // The first .elem stands on the directive's own line. The value may still open an array or a
    // nested annotation that runs over the next lines.
    const Tok *e = need(".elem");
    if (e == nullptr)
      return false;
    if (!e->is(".elem"))
      return failAt(*e, "expected .elem");
    return jasminElem() && atEnd();
  }
  if (w == ".inner_class_attr") {
    if (!atEnd())
      return false;
    jasmin_.clear();
    jasmin_body_.clear();
    jasmin_name_ = "InnerClasses";
    saveBlockOverrides();
    block_ = BLOCK_JASMIN;
    jasmin_.push_back({J_INNER, 0, 0});
    put2(&jasmin_body_, 0);
    return true;
  }
  *handled = false;
  return true;
}

bool Parser::jasminOpenList(const Tok &d, bool visible) {
  (void)visible;
  // An empty stack means the list is the whole attribute. Otherwise it belongs to one parameter,
  // so each list inside .param counts as the next parameter.
  if (!jasmin_.empty()) {
    JasminFrame &top = jasmin_.back();
    if (top.open != J_PARAMS)
      return failAt(d, "annotation list out of place");
    if (top.count == 255)
      return failAt(d, "more than 255 parameters");
    top.count++;
  }
  jasmin_.push_back({J_LIST, jasmin_body_.size(), 0});
  put2(&jasmin_body_, 0);
  return true;
}

// One .elem line's value, after ".elem": .KIND_kind "name" value...
bool Parser::jasminElem() {
  // An element is legal in an annotation, in an array or as a default value. An .elem line names
  // its element in all three, but the name is stored only in an annotation, where values come in
  // name and value pairs.
  if (jasmin_.empty())
    return failEnd(".elem outside an annotation");
  JasminFrame &top = jasmin_.back();
  if (top.open != J_ANNOT && top.open != J_ARRAY && top.open != J_DEFAULT)
    return failEnd(".elem out of place");
  if (top.count == 65535)
    return failEnd("too many elements");
  top.count++;
  const Tok *k = need("element kind");
  const Tok *n = k != nullptr ? need("element name") : nullptr;
  if (n == nullptr)
    return false;
  std::string &b = jasmin_body_;
  if (top.open == J_ANNOT) {
    uint16_t name;
    if (!utf8(n->value(), &name))
      return false;
    put2(&b, name);
  }
  // The tags are those of the class file's element values, so they go into the body as they stand.
  static const struct {
    const char *word;
    char tag;
  } kinds[] = {{".int_kind", 'I'},   {".byte_kind", 'B'}, {".char_kind", 'C'},
               {".short_kind", 'S'}, {".bool_kind", 'Z'}, {".long_kind", 'J'},
               {".float_kind", 'F'}, {".doub_kind", 'D'}, {".str_kind", 's'},
               {".enum_kind", 'e'},  {".cls_kind", 'c'},  {".ann_kind", '@'},
               {".arr_kind", '['}};
  char tag = 0;
  for (const auto &r : kinds)
    if (k->is(r.word))
      tag = r.tag;
  if (tag == 0)
    return failAt(*k, "unknown element kind");
  put1(&b, static_cast<uint8_t>(tag));
  uint16_t i, j;
  const Tok *v;
  switch (tag) {
  case 'J':
  case 'D':
    if (!constOp(CONST_LDC2, &i))
      return false;
    put2(&b, i);
    return true;
  case 'F':
    if (!constDef(CONSTANT_Float, &i))
      return false;
    put2(&b, i);
    return true;
  case 's':
  case 'c':
    v = need("value");
    if (v == nullptr || !utf8(v->value(), &i))
      return false;
    put2(&b, i);
    return true;
  case 'e':
    v = need("enum type");
    if (v == nullptr || !utf8(v->value(), &i))
      return false;
    v = need("enum constant");
    if (v == nullptr || !utf8(v->value(), &j))
      return false;
    put2(&b, i);
    put2(&b, j);
    return true;
  // No count and no type yet: the .annotation line that follows writes the type. The push may move
  // the stack, so top must not be used after it.
  case '@': jasmin_.push_back({J_NESTED, 0, 0}); return true;
  case '[':
    jasmin_.push_back({J_ARRAY, b.size(), 0});
    put2(&b, 0);
    return true;
  // int, byte, char, short and boolean values are all held as Integer entries; only the tag tells
  // them apart.
  default:
    if (!constDef(CONSTANT_Integer, &i))
      return false;
    put2(&b, i);
    return true;
  }
}

bool Parser::jasminRow(const Tok &d) {
  std::string &b = jasmin_body_;
  if (d.is(".elem"))
    return jasminElem() && atEnd();
  if (d.is(".annotation")) {
    if (jasmin_.empty() ||
        (jasmin_.back().open != J_LIST && jasmin_.back().open != J_NESTED))
      return failAt(d, ".annotation out of place");
    // A list counts its annotations. A nested annotation is a single value and has no count to
    // raise.
    if (jasmin_.back().open == J_LIST) {
      if (jasmin_.back().count == 65535)
        return failAt(d, "too many annotations");
      jasmin_.back().count++;
    }
    const Tok *t = need("annotation type");
    uint16_t type;
    if (t == nullptr || !atEnd() || !utf8(t->value(), &type))
      return false;
    put2(&b, type);
    jasmin_.push_back({J_ANNOT, b.size(), 0});
    put2(&b, 0);
    return true;
  }
  if (d.is(".runtime_visible_annotation") ||
      d.is(".runtime_invisible_annotation"))
    return jasminOpenList(d, d.is(".runtime_visible_annotation")) && atEnd();
  if (d.is(".inner_class_spec_attr")) {
    if (jasmin_.empty() || jasmin_.back().open != J_INNER)
      return failAt(d, ".inner_class_spec_attr out of place");
    if (jasmin_.back().count == 65535)
      return failAt(d, "too many rows");
    jasmin_.back().count++;
    uint16_t inner, outer = 0, name = 0, flags = 0;
    const Tok *t = need("inner class");
    if (t == nullptr || !one(CONSTANT_Class, t->value(), &inner))
      return false;
    t = need("outer class");
    // The listing writes "null" in quotes for an absent outer class or name, which is index 0 in
    // the table.
    if (t == nullptr || (!(t->quoted && t->bytes == "null") &&
                         !one(CONSTANT_Class, t->value(), &outer)))
      return false;
    t = need("simple name");
    if (t == nullptr ||
        (!(t->quoted && t->bytes == "null") && !utf8(t->value(), &name)))
      return false;
    while (const Tok *f = peek()) {
      // The row ends on its own line with .end .inner_class_spec_attr, so the access words run up
      // to .end.
      if (f->is(".end"))
        break;
      uint16_t bit = flagBit(FLAGS_INNER, f->text);
      if (bit == 0)
        return failAt(*f, "unknown access word");
      flags |= bit;
      ti_++;
    }
    if (!expectWord(".end") || !expectWord(".inner_class_spec_attr") ||
        !atEnd())
      return false;
    put2(&b, inner);
    put2(&b, outer);
    put2(&b, name);
    put2(&b, flags);
    return true;
  }
  if (!d.is(".end"))
    return failAt(d, "unexpected directive in this attribute");
  const Tok *what = need("what ends");
  if (what == nullptr || !atEnd())
    return false;
  if (jasmin_.empty())
    return failAt(*what, "nothing to end");
  // A copy, because the frame is popped before its count is written.
  JasminFrame top = jasmin_.back();
  // Each kind of frame has its own closing word, and only the innermost may be ended, so crossed
  // or missing ends are caught here.
  static const struct {
    JasminOpen open;
    const char *word;
  } ends[] = {{J_LIST, ".annotation_attr"},  {J_ANNOT, ".annotation"},
              {J_ARRAY, ".arr_elem"},        {J_NESTED, ".annot_elem"},
              {J_PARAMS, ".param"},          {J_DEFAULT, ".annotation_default"},
              {J_INNER, ".inner_class_attr"}};
  const char *want = nullptr;
  for (const auto &e : ends)
    if (e.open == top.open)
      want = e.word;
  if (!what->is(want))
    return failAt(*what, (std::string("expected .end ") + want).c_str());
  jasmin_.pop_back();
  if (top.open == J_PARAMS)
    b[0] = static_cast<char>(top.count);
  else if (top.open != J_NESTED && top.open != J_DEFAULT)
    patch2(&b, top.count_at, top.count);
  // Only the end of the outermost directive finishes the attribute.
  if (!jasmin_.empty())
    return true;
  block_ = BLOCK_NONE;
  restoreBlockOverrides();
  return addAttr(jasmin_name_, std::move(jasmin_body_));
}

// A row of a Module attribute, or its end: the rows of each kind go to
// their own section, in the order the format has them.
bool Parser::moduleRow(const Tok &d) {
  std::string_view w = d.text;
  if (block_ == BLOCK_HASHES) {
    // ModuleHashes: .hash MODULE HEX rows, then .end modulehashes.
    if (w == ".end") {
      if (!expectWord("modulehashes") || !atEnd())
        return false;
      // The head is the algorithm's index; the count and the rows follow.
      std::string body = module_head_;
      put2(&body, module_rows_[0]);
      body += module_part_[0];
      block_ = BLOCK_NONE;
      restoreBlockOverrides();
      return addAttr("ModuleHashes", std::move(body));
    }
    if (w != ".hash")
      return failAt(d, "unexpected directive in this table");
    if (module_rows_[0] == 65535)
      return failAt(d, "too many rows");
    uint16_t m;
    if (!oneOp(CONSTANT_Module, "module", &m))
      return false;
    const Tok *h = next(); // none for an empty hash
    if (!atEnd())
      return false;
    std::string_view s = h != nullptr ? h->text : std::string_view();
    // The hash length is stored in one byte: 510 digits are 255 bytes.
    if (h != nullptr && (h->quoted || s.size() % 2 != 0 || s.size() > 510))
      return failAt(*h, "expected up to 255 hex bytes");
    std::string &b = module_part_[0];
    put2(&b, m);
    put1(&b, static_cast<uint32_t>(s.size() / 2));
    for (size_t i = 0; i < s.size(); i += 2) {
      int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
      if (hi < 0 || lo < 0)
        return failAt(*h, "expected hex bytes"); // h: s is not empty
      put1(&b, static_cast<uint32_t>(hi * 16 + lo));
    }
    module_rows_[0]++;
    return true;
  }
  // The index in this table is also the section number, and the sections are written in this
  // order, so the order must not change.
  static const char *const words[5] = {".requires", ".exports", ".opens",
                                       ".uses", ".provides"};
  if (w == ".end") {
    if (!expectWord("module") || !atEnd())
      return false;
    std::string body = module_head_;
    // Every section has its count, 0 when it has no rows. The rows may be mixed in the text, since
    // each goes to its own section.
    for (int k = 0; k < 5; k++) {
      put2(&body, module_rows_[k]);
      body += module_part_[k];
    }
    block_ = BLOCK_NONE;
    restoreBlockOverrides();
    return addAttr("Module", std::move(body));
  }
  int k = 0;
  while (k < 5 && w != words[k])
    k++;
  if (k == 5)
    return failAt(d, "unexpected directive in this module");
  if (module_rows_[k] == 65535)
    return failAt(d, "too many rows");
  module_rows_[k]++;
  std::string &b = module_part_[k];
  uint16_t i;
  int64_t flags;
  switch (k) {
  case 0: { // requires MODULE FLAGS VERSION|none
    uint16_t version = 0;
    if (!oneOp(CONSTANT_Module, "module", &i) ||
        !intOp("flags", 0, 65535, &flags))
      return false;
    if (!wordIs("none") && !utf8Op("version", &version))
      return false;
    put2(&b, i);
    put2(&b, static_cast<uint32_t>(flags));
    put2(&b, version);
    break;
  }
  case 1:
  case 2: { // exports|opens PACKAGE FLAGS [to MODULE...]
    if (!oneOp(CONSTANT_Package, "package", &i) ||
        !intOp("flags", 0, 65535, &flags))
      return false;
    put2(&b, i);
    put2(&b, static_cast<uint32_t>(flags));
    size_t count_at = b.size();
    put2(&b, 0);
    uint32_t n = 0;
    // Without "to" the count stays 0 and the package is not limited to certain modules.
    if (wordIs("to"))
      while (peek() != nullptr) {
        if (!oneOp(CONSTANT_Module, "module", &i))
          return false;
        if (++n > 65535)
          return failEnd("too many modules");
        put2(&b, i);
      }
    patch2(&b, count_at, n);
    break;
  }
  case 3: // uses CLASS
    if (!oneOp(CONSTANT_Class, "class", &i))
      return false;
    put2(&b, i);
    break;
  default: { // provides CLASS with CLASS...
    if (!oneOp(CONSTANT_Class, "class", &i) || !expectWord("with"))
      return false;
    put2(&b, i);
    size_t count_at = b.size();
    put2(&b, 0);
    uint32_t n = 0;
    while (peek() != nullptr) {
      if (!oneOp(CONSTANT_Class, "class", &i))
        return false;
      if (++n > 65535)
        return failEnd("too many classes");
      put2(&b, i);
    }
    patch2(&b, count_at, n);
    break;
  }
  }
  return atEnd();
}

// An annotation (TYPE { NAME = VALUE ... }) or one element value (TAG ...)
// from the line into *out, nested to any depth with a stack of its own.
bool Parser::elementTree(bool annotation, std::string *out) {
  // A container that is still open. The explicit stack takes the place of recursion, so deep
  // nesting in the input costs heap and not call stack. A line "Lp/A; { x = [ I 1 I 2 ] }" writes
  // the type, count 1, the name x, '[', count 2, and then two tags with their indexes.
  struct Open {
    size_t count_at;
    uint32_t count;
    bool pairs;
  };
  std::vector<Open> open;
  auto constant = [&](char tag) {
    uint16_t index;
    const Tok *t = peek();
    if (t == nullptr)
      return failEnd("missing value");
    if (indexToken(*t)) {
      ti_++;
      if (!indexOf(*t, &index))
        return false;
    } else {
      bool ok;
      switch (tag) {
      case 'J':
      case 'D': {
        ConstContext c = CONST_LDC2;
        // In this context a floating number would become a Double, which does not suit a long
        // element.
        if (tag == 'J' && isFloatText(t->text))
          return failAt(*t, "expected an integer");
        ok = constOp(c, &index);
        break;
      }
      case 'F': ok = constDef(CONSTANT_Float, &index); break;
      case 's': ok = utf8Op("string", &index); break;
      case 'c': ok = utf8Op("class", &index); break;
      default: ok = constDef(CONSTANT_Integer, &index); break;
      }
      if (!ok)
        return false;
    }
    put2(out, index);
    return true;
  };
  // One value's head; a container is opened.
  auto value = [&]() {
    // Writes a tag and its operands. '@' and '[' only write their head and push a frame; the loop
    // below then reads what is inside.
    const Tok *t = need("element value");
    if (t == nullptr)
      return false;
    if (t->quoted || t->text.size() != 1)
      return failAt(*t, "expected an element value tag");
    char tag = t->text[0];
    put1(out, static_cast<uint8_t>(tag));
    switch (tag) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
    case 's':
    case 'c': return constant(tag);
    case 'e': {
      uint16_t a, b;
      if (!utf8Op("enum type", &a) || !utf8Op("enum constant", &b))
        return false;
      put2(out, a);
      put2(out, b);
      return true;
    }
    case '@': {
      uint16_t type;
      if (!utf8Op("annotation type", &type) || !expectWord("{"))
        return false;
      put2(out, type);
      // The offset is taken before the placeholder is written, so it points at the count.
      open.push_back({out->size(), 0, true});
      put2(out, 0);
      return true;
    }
    case '[':
      open.push_back({out->size(), 0, false});
      put2(out, 0);
      return true;
    default: return failAt(*t, "unknown element value tag");
    }
  };
  if (annotation) {
    uint16_t type;
    if (!utf8Op("annotation type", &type) || !expectWord("{"))
      return false;
    put2(out, type);
    open.push_back({out->size(), 0, true});
    put2(out, 0);
  } else if (!value()) {
    return false;
  }
  while (!open.empty()) {
    // Stops before the body nears the 32-bit limit of an attribute's length.
    if (out->size() > (size_t{1} << 31))
      return failEnd("annotation too large");
    const Tok *t = peek();
    if (t == nullptr)
      return failEnd(open.back().pairs ? "missing }" : "missing ]");
    Open &top = open.back();
    if (t->is(top.pairs ? "}" : "]")) {
      ti_++;
      patch2(out, top.count_at, top.count);
      open.pop_back();
      continue;
    }
    if (top.count == 65535)
      return failAt(*t, "too many elements");
    // Counted before value() runs, because value() may push a frame and leave top pointing into
    // moved storage.
    top.count++;
    if (top.pairs) {
      uint16_t name;
      if (!utf8Op("element name", &name) || !expectWord("="))
        return false;
      put2(out, name);
    }
    if (!value())
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Code.

// A Code attribute in the current list: a method's, or (an assembly
// listing of a class that has one there) any other list's.
bool Parser::openCode(const Tok &at) {
  if (ctx_ != CTX_METHOD && !asm_mode_)
    return failAt(at, "code outside a method");
  if (!started_)
    return failAt(at, "code before the class");
  code_.open = true;
  code_.slot = list().size();
  // Saved before clearOverrides, for use when the real body size is known.
  code_.length_set = length_set_;
  code_.length = length_override_;
  AttrImage a;
  if (!attrName("Code", &a.name))
    return false;
  clearOverrides();
  throws_ = -1;
  list().push_back(std::move(a));
  code_.max_stack = 0;
  code_.max_locals = 0;
  code_.stack_set = code_.locals_set = false;
  code_.bytes.clear();
  code_.fixups.clear();
  code_.labels.clear();
  code_.catches.clear();
  code_.subs.clear();
  code_.implicit_lines = code_.implicit_vars = -1;
  code_.instructions = 0;
  code_.locals_seen = 0;
  code_.sw = SwitchState{};
  code_.line = line_no_;
  block_ = BLOCK_NONE;
  return true;
}

bool Parser::labelRef(LabelRef *r) {
  const Tok *t = need("label");
  if (t == nullptr)
    return false;
  r->line = line_no_;
  r->column = t->column;
  // "@12" is the offset 12. A lone "@" is an ordinary label name. The range goes beyond any code
  // offset on purpose of the jumps; users that store 16 bits check for themselves.
  if (!t->quoted && t->text.size() > 1 && t->text[0] == '@') {
    Tok n = *t;
    n.text = t->text.substr(1);
    r->absolute = true;
    return integer(n, INT32_MIN, int64_t{UINT32_MAX}, &r->value);
  }
  if (t->quoted)
    return failAt(*t, "expected a label");
  r->absolute = false;
  r->name = t->text;
  return true;
}

// Call it only when the body is complete, or a label further down counts as undefined. On failure
// the error moves to the line that used the label.
bool Parser::resolve(const LabelRef &r, int64_t *offset) {
  if (r.absolute) {
    *offset = r.value;
    return true;
  }
  auto it = code_.labels.find(r.name);
  if (it == code_.labels.end()) {
    line_no_ = r.line;
    return fail(r.column, "undefined label: \"" + shown(r.name) + "\"");
  }
  *offset = it->second;
  return true;
}

// The table for .line or .var directives outside a block, made at the first one and shared by all
// later ones in this body. The reference holds until another attribute joins subs.
SubAttr &Parser::codeTable(SubKind kind, int *implicit, const char *name) {
  if (*implicit < 0) {
    SubAttr s;
    s.kind = kind;
    (void)utf8(name, &s.raw.name);
    code_.subs.push_back(std::move(s));
    *implicit = static_cast<int>(code_.subs.size() - 1);
  }
  return code_.subs[static_cast<size_t>(*implicit)];
}

bool Parser::vtype(VType *v) {
  const Tok *t = need("verification type");
  if (t == nullptr)
    return false;
  static const char *const words[] = {
      "Top", "Integer", "Float", "Double", "Long", "Null", "UninitializedThis"};
  // The position in the word list is the tag itself, from Top 0 to UninitializedThis 6, so the
  // order must not change.
  for (uint8_t i = 0; i < 7; i++)
    if (t->is(words[i])) {
      v->tag = i;
      return true;
    }
  if (t->is("Object")) {
    v->tag = ITEM_OBJECT;
    return oneOp(CONSTANT_Class, "class name", &v->cls);
  }
  if (t->is("Uninitialized")) {
    v->tag = ITEM_UNINITIALIZED;
    return labelRef(&v->at);
  }
  return failAt(*t, "unknown verification type");
}

// Reads one .frame row. The operands depend on the kind, and counts are checked here so that
// encodeSub can write them without asking.
bool Parser::frameRow() {
  const Tok *k = need("frame kind");
  if (k == nullptr)
    return false;
  FrameRow f;
  f.chop = 0;
  static const struct {
    const char *word;
    FrameForm form;
  } forms[] = {{"same", FRAME_SAME},
               {"same_extended", FRAME_SAME_EXTENDED},
               {"same_locals_1_stack_item", FRAME_STACK1},
               {"same_locals_1_stack_item_extended", FRAME_STACK1_EXTENDED},
               {"chop", FRAME_CHOP},
               {"append", FRAME_APPEND},
               {"full", FRAME_FULL}};
  bool found = false;
  for (const auto &r : forms)
    if (k->is(r.word)) {
      f.form = r.form;
      found = true;
    }
  if (!found)
    return failAt(*k, "unknown frame kind");
  if (!labelRef(&f.at))
    return false;
  switch (f.form) {
  case FRAME_CHOP: {
    int64_t n;
    if (!intOp("count", 1, 3, &n))
      return false;
    f.chop = static_cast<uint8_t>(n);
    break;
  }
  case FRAME_STACK1:
  case FRAME_STACK1_EXTENDED: {
    VType v;
    if (!vtype(&v))
      return false;
    f.stack.push_back(v);
    break;
  }
  case FRAME_APPEND:
    while (peek() != nullptr) {
      VType v;
      if (!vtype(&v))
        return false;
      f.locals.push_back(v);
    }
    if (f.locals.empty() || f.locals.size() > 3)
      return failEnd("append takes one to three types");
    break;
  case FRAME_FULL:
    if (!expectWord("locals"))
      return false;
    // "stack" ends the locals. Types are keywords, so the word cannot be mistaken for one.
    while (peek() != nullptr && !peek()->is("stack")) {
      VType v;
      if (!vtype(&v))
        return false;
      if (f.locals.size() == 65535)
        return failEnd("too many types");
      f.locals.push_back(v);
    }
    if (!expectWord("stack"))
      return false;
    while (peek() != nullptr) {
      VType v;
      if (!vtype(&v))
        return false;
      if (f.stack.size() == 65535)
        return failEnd("too many types");
      f.stack.push_back(v);
    }
    break;
  default: break;
  }
  if (!atEnd())
    return false;
  // The open table is the last in subs, since nothing else can add an attribute while its block is
  // open.
  SubAttr &s = code_.subs.back();
  if (s.frames.size() == 65535)
    return failEnd("too many frames");
  s.frames.push_back(std::move(f));
  return true;
}

bool Parser::switchRow(const Tok &first) {
  SwitchState &sw = code_.sw;
  // line() has already passed the first token, but here it is part of the row, so reading starts
  // over from it.
  ti_ = 0;
  const Tok *t = next();
  if (!t->quoted && t->text[0] == '.') {
    // Any directive before the default row means the switch was left unfinished, so the error
    // names the switch and not this line.
    line_no_ = sw.line;
    return fail(sw.column, "switch without its default row");
  }
  if (t->is("default") || t->is("default:")) {
    if (t->is("default") && !expectWord(":"))
      return false;
    LabelRef def;
    if (!labelRef(&def) || !atEnd())
      return false;
    std::string &c = code_.bytes;
    if (sw.op == 0xAA) {
      // Without a stated high, the rows decide: low 1 and three rows give high 3. When it is
      // stated, the number of rows has to match.
      if (!sw.high_set)
        sw.high = sw.low + static_cast<int64_t>(sw.rows.size()) - 1;
      if (sw.high - sw.low + 1 != static_cast<int64_t>(sw.rows.size()))
        return fail(first.column, "tableswitch rows do not match its bounds");
    }
    put1(&c, sw.op);
    // The operands must start at a multiple of 4 from the start of the code. With the opcode at
    // offset 5, the size is 6 and two zero bytes follow.
    while (c.size() % 4 != 0)
      put1(&c, 0);
    // Jump offsets count from the opcode at sw.at and not from the operand.
    code_.fixups.push_back({static_cast<uint32_t>(c.size()), sw.at, 4, def});
    put4(&c, 0);
    if (sw.op == 0xAA) {
      put4(&c, static_cast<uint32_t>(sw.low));
      put4(&c, static_cast<uint32_t>(sw.high));
    } else {
      put4(&c, static_cast<uint32_t>(sw.rows.size()));
    }
    for (auto &row : sw.rows) {
      // Only lookupswitch stores its keys. They are written in the order of the text, without
      // sorting.
      if (sw.op == 0xAB)
        put4(&c, static_cast<uint32_t>(row.first));
      code_.fixups.push_back(
          {static_cast<uint32_t>(c.size()), sw.at, 4, row.second});
      put4(&c, 0);
    }
    sw.open = false;
    return true;
  }
  // Switch rows do not pass the code size check in instruction(), so this one bounds the memory
  // they take.
  if (sw.rows.size() > 1u << 20)
    return fail(first.column, "switch too large");
  int64_t key = 0;
  if (sw.op == 0xAB) {
    Tok k = *t;
    // "5:" and "5 :" are both accepted as a key.
    bool colon_joined =
        !t->quoted && t->text.size() > 1 && t->text.back() == ':';
    if (colon_joined)
      k.text = t->text.substr(0, t->text.size() - 1);
    if (!integer(k, INT32_MIN, INT32_MAX, &key))
      return false;
    if (!colon_joined && !expectWord(":"))
      return false;
  } else {
    // A tableswitch row is a label alone, so the token is handed back for labelRef to read.
    ti_ = 0;
  }
  LabelRef r;
  if (!labelRef(&r) || !atEnd())
    return false;
  sw.rows.emplace_back(static_cast<int32_t>(key), r);
  return true;
}

bool Parser::codeLine(const Tok &first) {
  const Tok *t = &first;
  if (!t->quoted && t->text.size() > 1 && t->text.back() == ':' &&
      t->text[0] != '.') {
    std::string_view name = t->text.substr(0, t->text.size() - 1);
    // The label stands for the next byte to be written. Names are unique in a body, and closeCode
    // clears them, so another method may use them again.
    if (!code_.labels.emplace(name, static_cast<uint32_t>(code_.bytes.size()))
             .second)
      return failAt(*t, "duplicate label");
    // An instruction or directive may follow the label on the same line.
    t = next();
    if (t == nullptr)
      return true;
  }
  // Annotation blocks can be open inside a body; their rows arrive here because line() sends
  // everything in a body to codeLine.
  if (block_ >= BLOCK_ANNOTATIONS)
    return annotationRow(*t);
  bool table = block_ == BLOCK_LINES || block_ == BLOCK_VARS ||
               block_ == BLOCK_TYPES || block_ == BLOCK_FRAMES;
  if (t->quoted || t->text[0] != '.') {
    if (table)
      return failAt(*t, "instruction inside a table (not ended)");
    return instruction(*t);
  }
  std::string_view w = t->text;
  if (block_ == BLOCK_LINES || block_ == BLOCK_VARS || block_ == BLOCK_TYPES ||
      block_ == BLOCK_FRAMES) {
    if (w == ".end") {
      const Tok *e = need("block name");
      if (e == nullptr || !atEnd())
        return false;
      const char *want = block_ == BLOCK_LINES   ? "linenumbertable"
                         : block_ == BLOCK_VARS  ? "localvariabletable"
                         : block_ == BLOCK_TYPES ? "localvariabletypetable"
                                                 : "stackmaptable";
      if (!e->is(want))
        return failAt(*e, (std::string(".") + want + " not ended").c_str());
      block_ = BLOCK_NONE;
      return true;
    }
    if (block_ == BLOCK_FRAMES) {
      if (w != ".frame")
        return failAt(*t, "expected .frame");
      return frameRow();
    }
    // A type table takes .var rows like the variable table; the two differ only in the attribute's
    // name.
    if (block_ == BLOCK_LINES ? w != ".line" : w != ".var")
      return failAt(*t, "unexpected directive in this table");
  }
  if (w == ".end") {
    const Tok *e = need("what ends");
    if (e == nullptr)
      return false;
    if (e->is("code"))
      return atEnd() && closeCode();
    // Ends the body and the method in one step, so .end code may be left out.
    if (e->is("method")) {
      if (!atEnd() || !closeCode())
        return false;
      ctx_ = CTX_CLASS;
      throws_ = -1;
      return true;
    }
    return failAt(*e, "expected .end code");
  }
  if (w == ".limit") {
    const Tok *k = need("stack or locals");
    if (k == nullptr)
      return false;
    int64_t n;
    if (!intOp("limit", 0, 65535, &n) || !atEnd())
      return false;
    if (k->is("stack")) {
      code_.max_stack = static_cast<uint16_t>(n);
      code_.stack_set = true;
    } else if (k->is("locals")) {
      code_.max_locals = static_cast<uint16_t>(n);
      code_.locals_set = true;
    } else {
      return failAt(*k, "expected stack or locals");
    }
    return true;
  }
  if (w == ".catch") {
    CatchRow r;
    const Tok *c = peek();
    if (c != nullptr && c->is("all")) {
      ti_++;
      r.type = 0;
    } else if (!oneOp(CONSTANT_Class, "class name", &r.type)) {
      return false;
    }
    if (!expectWord("from") || !labelRef(&r.start) || !expectWord("to") ||
        !labelRef(&r.end) || !expectWord("using") || !labelRef(&r.handler) ||
        !atEnd())
      return false;
    if (code_.catches.size() == 65535)
      return failAt(*t, "too many exception handlers");
    code_.catches.push_back(r);
    return true;
  }
  if (w == ".line") {
    int64_t n;
    if (!intOp("line number", 0, 65535, &n))
      return false;
    LineRow r;
    r.line = static_cast<uint16_t>(n);
    SubAttr *s;
    // In a .linenumbertable each row names its own place. Outside one, the line applies to the
    // next instruction, so the current code size is taken as the offset.
    if (block_ == BLOCK_LINES) {
      if (!labelRef(&r.at))
        return false;
      s = &code_.subs.back();
    } else {
      r.at.absolute = true;
      r.at.value = static_cast<int64_t>(code_.bytes.size());
      s = &codeTable(SUB_LINES, &code_.implicit_lines, "LineNumberTable");
    }
    if (!atEnd())
      return false;
    if (s->lines.size() == 65535)
      return failAt(*t, "too many rows");
    s->lines.push_back(r);
    return true;
  }
  if (w == ".var") {
    VarRow r;
    int64_t n;
    if (!intOp("local", 0, 65535, &n) || !expectWord("is") ||
        !utf8Op("name", &r.name) || !utf8Op("descriptor", &r.descriptor) ||
        !expectWord("from") || !labelRef(&r.from) || !expectWord("to") ||
        !labelRef(&r.to) || !atEnd())
      return false;
    r.index = static_cast<uint16_t>(n);
    SubAttr *s =
        block_ == BLOCK_VARS || block_ == BLOCK_TYPES
            ? &code_.subs.back()
            : &codeTable(SUB_VARS, &code_.implicit_vars, "LocalVariableTable");
    if (s->vars.size() == 65535)
      return failAt(*t, "too many rows");
    s->vars.push_back(r);
    return true;
  }
  if (w == ".linenumbertable" || w == ".localvariabletable" ||
      w == ".localvariabletypetable" || w == ".stackmaptable") {
    if (!atEnd())
      return false;
    SubAttr s;
    const char *name;
    if (w == ".linenumbertable") {
      s.kind = SUB_LINES;
      block_ = BLOCK_LINES;
      name = "LineNumberTable";
    } else if (w == ".localvariabletable") {
      s.kind = SUB_VARS;
      block_ = BLOCK_VARS;
      name = "LocalVariableTable";
    } else if (w == ".localvariabletypetable") {
      s.kind = SUB_TYPES;
      block_ = BLOCK_TYPES;
      name = "LocalVariableTypeTable";
    } else {
      s.kind = SUB_FRAMES;
      block_ = BLOCK_FRAMES;
      name = "StackMapTable";
    }
    // The name is taken now, while a stated .attrname still holds; the rows are encoded only when
    // the body closes.
    if (!attrName(name, &s.raw.name))
      return false;
    s.length_set = length_set_;
    s.raw.length = length_override_;
    clearOverrides();
    code_.subs.push_back(std::move(s));
    return true;
  }
  // Raw bytes in the code, for what cannot be written as instructions. They move later labels
  // along but are not looked at or counted as instructions.
  if (w == ".bytes") {
    const Tok *h = need("hex bytes");
    if (h == nullptr || !atEnd())
      return false;
    std::string_view s = h->text;
    if (h->quoted || s.size() % 2 != 0)
      return failAt(*h, "expected hex bytes");
    for (size_t i = 0; i < s.size(); i += 2) {
      char b[3] = {s[i], s[i + 1], 0};
      char *end;
      long v = strtol(b, &end, 16);
      // strtol would accept a sign or a leading blank, which are not hex digits, so these are
      // refused apart from the test that both characters were used.
      if (*end != 0 || b[0] == '-' || b[0] == '+' || b[0] == ' ')
        return failAt(*h, "expected hex bytes");
      put1(&code_.bytes, static_cast<uint32_t>(v));
    }
    return true;
  }
  bool handled = false;
  if (!attributeDirective(*t, &handled))
    return false;
  if (handled)
    return true;
  return failAt(*t, "unknown directive in code");
}

// Encodes one instruction. Jumps leave zeros and a fixup, a switch only opens its state, and
// everything else is written at once. Operands are read before the opcode is written, so that c
// holds whole instructions up to that point.
bool Parser::instruction(const Tok &mnemonic) {
  const Tok *m = &mnemonic;
  bool wide = false;
  if (m->is("wide")) {
    wide = true;
    m = need("instruction after wide");
    if (m == nullptr)
      return false;
  }
  int op = m->quoted                   ? -1
           : m->is("invokenonvirtual") ? 0xB7 // the classic assembler's name
                                       : opcodeOf(m->text);
  if (op < 0)
    return failAt(*m, "unknown instruction");
  OperandKind kind = operand_kind[op];
  // The prefix is handled above, so meeting it here means it was written twice.
  if (op == 0xC4)
    return failAt(*m, "write wide before the instruction it widens");
  std::string &c = code_.bytes;
  // Jump offsets count from here, the first byte of the instruction.
  uint32_t at = static_cast<uint32_t>(c.size());
  code_.instructions++;
  if (wide && kind != KIND_LOCAL && kind != KIND_IINC && kind != KIND_RET)
    return failAt(*m, "this instruction has no wide form");
  int64_t v;
  uint16_t index;
  switch (kind) {
  case KIND_NONE:
    put1(&c, op);
    // Four opcodes for each type, in the order int, long, float, double, reference. Opcode 0x20
    // gives k 6: type 1, a long, in slot 2, so slots up to 3 are in use and noteLocal gets 4.
    if ((op >= 0x1A && op <= 0x2D) || (op >= 0x3B && op <= 0x4E)) {
      // xload_n, xstore_n: the slot n, two for long and double.
      int k = op >= 0x3B ? op - 0x3B : op - 0x1A;
      bool wide_value = k / 4 == 1 || k / 4 == 3;
      noteLocal(k % 4 + (wide_value ? 2 : 1));
    }
    break;
  case KIND_S1:
    if (!intOp("value", -128, 127, &v))
      return false;
    put1(&c, op);
    put1(&c, static_cast<uint32_t>(v));
    break;
  case KIND_S2:
    if (!intOp("value", -32768, 32767, &v))
      return false;
    put1(&c, op);
    put2(&c, static_cast<uint32_t>(v));
    break;
  case KIND_CP1:
  case KIND_CP2:
    if (!constOp(op == 0x14 ? CONST_LDC2 : CONST_LDC, &index))
      return false;
    // ldc has one byte for its index. The longer form means the same and changes only the size,
    // which labels allow for because they are set as the code is laid out.
    if (op == 0x12 && index > 255)
      op = 0x13; // ldc of a constant beyond 255: ldc_w
    put1(&c, op);
    if (op == 0x12)
      put1(&c, index);
    else
      put2(&c, index);
    break;
  case KIND_CLASS:
  case KIND_MULTIANEWARRAY:
    if (!oneOp(CONSTANT_Class, "class name", &index))
      return false;
    put1(&c, op);
    put2(&c, index);
    if (kind == KIND_MULTIANEWARRAY) {
      if (!intOp("dimensions", 0, 255, &v))
        return false;
      put1(&c, static_cast<uint32_t>(v));
    }
    break;
  case KIND_FIELD:
  case KIND_METHOD:
  case KIND_INVOKEINTERFACE: {
    uint8_t own = kind == KIND_FIELD    ? CONSTANT_Fieldref
                  : kind == KIND_METHOD ? CONSTANT_Methodref
                                        : CONSTANT_InterfaceMethodref;
    std::string_view joined;
    if (!memberOp(own, &index, &joined))
      return false;
    put1(&c, op);
    // 8 bytes come before the code in the attribute's body: max_stack, max_locals and the code
    // length. The opcode is already written, so c.size() is the operand's offset in the code.
    if (!asm_mode_ && !joined.empty() && (op == 0xB7 || op == 0xB8))
      deferred_.push_back({img_.methods.size() - 1, code_.slot, 8 + c.size(),
                           std::string(joined)});
    put2(&c, index);
    if (kind == KIND_INVOKEINTERFACE) {
      if (peek() != nullptr) {
        if (!intOp("count", 0, 255, &v))
          return false;
      } else {
        // The argument slots of the descriptor, plus one.
        v = 1;
        const PoolEntry &r = img_.pool[index < img_.pool.size() ? index : 0];
        // An index written as #N may point anywhere, so each step checks the tag and the bounds.
        // If one fails, the count stays 1.
        if (r.tag == CONSTANT_InterfaceMethodref && r.b < img_.pool.size()) {
          const PoolEntry &nt = img_.pool[r.b];
          if (nt.tag == CONSTANT_NameAndType && nt.b < img_.pool.size()) {
            const std::string &d = img_.pool[nt.b].bytes;
            // Long and double take two slots, anything else one, and an array one whatever its
            // elements. For (IJ[JLa/B;)V the count goes from 1 to 2, 4, 5 and ends at 6.
            for (size_t i = 1; i < d.size() && d[i] != ')'; i++) {
              char ch = d[i];
              if (ch == 'J' || ch == 'D') {
                v += 2;
                continue;
              }
              v++;
              while (ch == '[' && i + 1 < d.size())
                ch = d[++i];
              if (ch == 'L')
                while (i < d.size() && d[i] != ';')
                  i++;
            }
          }
        }
        // The count has one byte in the instruction.
        if (v > 255)
          v = 255;
      }
      put1(&c, static_cast<uint32_t>(v));
      put1(&c, 0);
    }
    break;
  }
  case KIND_INVOKEDYNAMIC: {
    const Tok *t = peek();
    if (t != nullptr && indexToken(*t)) {
      ti_++;
      if (!indexOf(*t, &index))
        return false;
    } else {
      PoolEntry e;
      e.tag = CONSTANT_InvokeDynamic;
      if (!intOp("bootstrap method", 0, 65535, &v) || !natOp(&e.b))
        return false;
      e.a = static_cast<uint16_t>(v);
      if (!addEntry(std::move(e), &index))
        return false;
    }
    put1(&c, op);
    put2(&c, index);
    // The format reserves these two bytes as zero.
    put2(&c, 0);
    break;
  }
  case KIND_NEWARRAY: {
    const Tok *t = need("element type");
    if (t == nullptr)
      return false;
    uint8_t type = arrayTypeOf(t->text);
    if (type == 0)
      return failAt(*t, "unknown array type");
    put1(&c, op);
    put1(&c, type);
    break;
  }
  case KIND_LOCAL:
  case KIND_RET:
    if (!intOp("local", 0, 65535, &v))
      return false;
    // lload, dload, lstore, dstore take two slots.
    noteLocal(v +
              ((op == 0x16 || op == 0x18 || op == 0x37 || op == 0x39) ? 2 : 1));
    // Slots above 255 do not fit the short form, so the wide prefix is added even when the text
    // does not have it. A written wide is kept for small slots too.
    if (wide || v > 255) {
      put1(&c, 0xC4);
      put1(&c, op);
      put2(&c, static_cast<uint32_t>(v));
    } else {
      put1(&c, op);
      put1(&c, static_cast<uint32_t>(v));
    }
    break;
  case KIND_IINC: {
    int64_t inc;
    if (intOp("local", 0, 65535, &v))
      noteLocal(v + 1);
    else
      return false;
    if (!intOp("increment", -32768, 32767, &inc))
      return false;
    // In the wide form both operands take two bytes, so either one being too large widens both.
    if (wide || v > 255 || inc < -128 || inc > 127) {
      put1(&c, 0xC4);
      put1(&c, op);
      put2(&c, static_cast<uint32_t>(v));
      put2(&c, static_cast<uint32_t>(inc));
    } else {
      put1(&c, op);
      put1(&c, static_cast<uint32_t>(v));
      put1(&c, static_cast<uint32_t>(inc));
    }
    break;
  }
  case KIND_BRANCH2:
  case KIND_BRANCH4: {
    LabelRef r;
    if (!labelRef(&r))
      return false;
    put1(&c, op);
    uint8_t width = kind == KIND_BRANCH2 ? 2 : 4;
    // The operand's place is taken after the opcode is written and before its zeros.
    code_.fixups.push_back({static_cast<uint32_t>(c.size()), at, width, r});
    if (width == 2)
      put2(&c, 0);
    else
      put4(&c, 0);
    break;
  }
  case KIND_TABLESWITCH:
  case KIND_LOOKUPSWITCH: {
    SwitchState &sw = code_.sw;
    // The opcode is not written yet; switchRow does that at the default row. Until then each line
    // goes to switchRow.
    sw = SwitchState{};
    sw.open = true;
    sw.op = static_cast<uint8_t>(op);
    sw.at = at;
    sw.line = line_no_;
    sw.column = m->column;
    if (kind == KIND_TABLESWITCH) {
      if (!intOp("low", INT32_MIN, INT32_MAX, &sw.low))
        return false;
      if (peek() != nullptr) {
        if (!intOp("high", INT32_MIN, INT32_MAX, &sw.high))
          return false;
        sw.high_set = true;
        // high may be low - 1, which is a table without rows. The upper bound limits the table to
        // 1048576 rows.
        if (sw.high < sw.low - 1 || sw.high - sw.low >= (1 << 20))
          return failAt(*m, "bad tableswitch bounds");
      }
    }
    break;
  }
  default: return failAt(*m, "unknown instruction");
  }
  // An early stop so that oversized input does not pile up in memory; the exact limit is checked
  // by closeCode.
  if (code_.bytes.size() > 65535 + 16)
    return failAt(*m, "code over 65535 bytes");
  return atEnd();
}

// Turns one attribute of the body into bytes. It runs from closeCode, when the labels are known.
// The caller passes the same *out for each attribute, so name, body and length are all set anew.
bool Parser::encodeSub(const SubAttr &s, AttrImage *out) {
  out->name = s.raw.name;
  std::string &b = out->body;
  b.clear();
  int64_t a, e;
  switch (s.kind) {
  case SUB_RAW:
    *out = s.raw;
    for (const BodyFix &f : s.fixes) {
      if (!resolve(f.at, &a) || (f.length && !resolve(f.to, &e)))
        return false;
      int64_t v = f.length ? e - a : a;
      // Both offsets and lengths are 16-bit fields; a negative length means that the end label
      // comes before the start.
      if (v < 0 || v > 65535 || f.pos + 2 > out->body.size()) {
        line_no_ = f.at.line;
        return fail(f.at.column, "offset out of range");
      }
      patch2(&out->body, f.pos, static_cast<uint32_t>(v));
    }
    return true;
  case SUB_LINES:
    put2(&b, static_cast<uint32_t>(s.lines.size()));
    for (const LineRow &r : s.lines) {
      if (!resolve(r.at, &a))
        return false;
      if (a < 0 || a > 65535) {
        line_no_ = r.at.line;
        return fail(r.at.column, "offset out of range");
      }
      put2(&b, static_cast<uint32_t>(a));
      put2(&b, r.line);
    }
    break;
  case SUB_VARS:
  case SUB_TYPES:
    put2(&b, static_cast<uint32_t>(s.vars.size()));
    for (const VarRow &r : s.vars) {
      if (!resolve(r.from, &a) || !resolve(r.to, &e))
        return false;
      // The end may equal the start, which gives a range of length 0.
      if (a < 0 || a > 65535 || e - a < 0 || e - a > 65535) {
        line_no_ = r.from.line;
        return fail(r.from.column, "variable range out of range");
      }
      put2(&b, static_cast<uint32_t>(a));
      put2(&b, static_cast<uint32_t>(e - a));
      put2(&b, r.name);
      put2(&b, r.descriptor);
      put2(&b, r.index);
    }
    break;
  case SUB_FRAMES: {
    put2(&b, static_cast<uint32_t>(s.frames.size()));
    // A frame stores its distance from the previous one minus 1. Starting at -1 makes the first
    // delta equal to the offset: frames at 5 and 12 give 5 and 6. Two frames at the same offset
    // give -1 and are refused as out of order.
    int64_t previous = -1;
    for (const FrameRow &f : s.frames) {
      if (!resolve(f.at, &a))
        return false;
      int64_t delta = a - previous - 1;
      previous = a;
      if (delta < 0 || delta > 65535) {
        line_no_ = f.at.line;
        return fail(f.at.column, "frame out of order");
      }
      auto type = [&](const VType &v) {
        put1(&b, v.tag);
        if (v.tag == ITEM_OBJECT)
          put2(&b, v.cls);
        else if (v.tag == ITEM_UNINITIALIZED) {
          int64_t o;
          if (!resolve(v.at, &o))
            return false;
          if (o < 0 || o > 65535) {
            line_no_ = v.at.line;
            return fail(v.at.column, "offset out of range");
          }
          put2(&b, static_cast<uint32_t>(o));
        }
        return true;
      };
      FrameForm form = f.form;
      // The short forms keep the delta inside the type byte, which has room for 0 to 63. The
      // extended forms are kept as written even when the delta is small.
      if (form == FRAME_SAME && delta > 63)
        form = FRAME_SAME_EXTENDED;
      if (form == FRAME_STACK1 && delta > 63)
        form = FRAME_STACK1_EXTENDED;
      switch (form) {
      case FRAME_SAME: put1(&b, static_cast<uint32_t>(delta)); break;
      case FRAME_STACK1:
        // The types 64 to 127 hold the delta: a delta of 10 is written as 74.
        put1(&b, static_cast<uint32_t>(64 + delta));
        if (!type(f.stack[0]))
          return false;
        break;
      case FRAME_STACK1_EXTENDED:
        put1(&b, 247);
        put2(&b, static_cast<uint32_t>(delta));
        if (!type(f.stack[0]))
          return false;
        break;
      case FRAME_CHOP:
      case FRAME_SAME_EXTENDED:
        // Chopping one to three locals gives the types 250 down to 248, and 251 is the extended
        // same frame.
        put1(&b, form == FRAME_CHOP ? 251u - f.chop : 251u);
        put2(&b, static_cast<uint32_t>(delta));
        break;
      case FRAME_APPEND:
        // One to three added locals give the types 252 to 254.
        put1(&b, static_cast<uint32_t>(251 + f.locals.size()));
        put2(&b, static_cast<uint32_t>(delta));
        for (const VType &v : f.locals)
          if (!type(v))
            return false;
        break;
      case FRAME_FULL:
        put1(&b, 255);
        put2(&b, static_cast<uint32_t>(delta));
        put2(&b, static_cast<uint32_t>(f.locals.size()));
        for (const VType &v : f.locals)
          if (!type(v))
            return false;
        put2(&b, static_cast<uint32_t>(f.stack.size()));
        for (const VType &v : f.stack)
          if (!type(v))
            return false;
        break;
      }
    }
    break;
  }
  }
  out->length = s.length_set ? s.raw.length : static_cast<uint32_t>(b.size());
  return true;
}

// Finishes the body: patches the jumps, settles the limits, then writes the Code attribute in file
// order, that is limits, code, handlers and attributes. The order of steps matters, as the code
// must be patched before it is copied into body.
bool Parser::closeCode() {
  if (code_.sw.open) {
    line_no_ = code_.sw.line;
    return fail(code_.sw.column, "switch without its default row");
  }
  if (block_ != BLOCK_NONE)
    return failEnd("table not ended");
  unsigned end_line = line_no_;
  std::string &c = code_.bytes;
  if (c.size() > 65535)
    return failEnd("code over 65535 bytes");
  for (const Fixup &f : code_.fixups) {
    int64_t target;
    if (!resolve(f.target, &target))
      return false;
    // Relative to the opcode: a goto at 20 to a label at 8 gets -12.
    int64_t rel = target - int64_t{f.base};
    if (f.width == 2) {
      // A jump that does not fit is an error. It is not widened, since that would move all the
      // code laid out after it.
      if (rel < -32768 || rel > 32767) {
        line_no_ = f.target.line;
        return fail(f.target.column, "jump does not fit its instruction: \"" +
                                         shown(f.target.name) + "\"");
      }
      patch2(&c, f.pos, static_cast<uint32_t>(rel));
    } else {
      if (rel < INT32_MIN || rel > INT32_MAX) {
        line_no_ = f.target.line;
        return fail(f.target.column, "jump out of range");
      }
      patch4(&c, f.pos, static_cast<uint32_t>(rel));
    }
  }
  std::string body;
  // Limits a listing does not state: locals for the arguments and every
  // slot an instruction names; a stack deep enough for any code of this
  // length (two slots an instruction).
  if (!code_.stack_set)
    code_.max_stack = static_cast<uint16_t>(
        std::min<size_t>(65535, 2 * code_.instructions + 2));
  if (!code_.locals_set) {
    // The larger of the slots that instructions name and the slots that the arguments need. For an
    // instance method (I[JD)V the arguments need 1 for this, 1, 1 and 2, so 5.
    uint32_t locals = code_.locals_seen;
    if (ctx_ == CTX_METHOD && !img_.methods.empty()) {
      const MemberImage &m = img_.methods.back();
      // 0x0008 is the static flag; a static method has no slot for this.
      uint32_t args = (m.flags & 0x0008) ? 0 : 1;
      if (m.descriptor < img_.pool.size()) {
        const std::string &d = img_.pool[m.descriptor].bytes;
        for (size_t i = 1; i < d.size() && d[i] != ')'; i++) {
          char ch = d[i];
          args += (ch == 'J' || ch == 'D') ? 2 : 1;
          while (ch == '[' && i + 1 < d.size())
            ch = d[++i];
          if (ch == 'L')
            while (i < d.size() && d[i] != ';')
              i++;
        }
      }
      locals = std::max(locals, args);
    }
    code_.max_locals = static_cast<uint16_t>(std::min<uint32_t>(locals, 65535));
  }
  put2(&body, code_.max_stack);
  put2(&body, code_.max_locals);
  put4(&body, static_cast<uint32_t>(c.size()));
  body += c;
  put2(&body, static_cast<uint32_t>(code_.catches.size()));
  for (const CatchRow &r : code_.catches) {
    int64_t s, e, h;
    if (!resolve(r.start, &s) || !resolve(r.end, &e) || !resolve(r.handler, &h))
      return false;
    // The handler table stores 16-bit offsets. That the start comes before the end is not checked
    // here.
    for (int64_t v : {s, e, h})
      if (v < 0 || v > 65535) {
        line_no_ = r.start.line;
        return fail(r.start.column, "handler range out of range");
      }
    put2(&body, static_cast<uint32_t>(s));
    put2(&body, static_cast<uint32_t>(e));
    put2(&body, static_cast<uint32_t>(h));
    put2(&body, r.type);
  }
  if (code_.subs.size() > 65535)
    return failEnd("too many attributes");
  put2(&body, static_cast<uint32_t>(code_.subs.size()));
  AttrImage a;
  for (const SubAttr &s : code_.subs) {
    if (!encodeSub(s, &a))
      return false;
    put2(&body, a.name);
    put4(&body, a.length);
    body += a.body;
  }
  line_no_ = end_line;
  // Fetched by index only now, since the list may have grown while the body was open.
  AttrImage &slot = list()[code_.slot];
  slot.length =
      code_.length_set ? code_.length : static_cast<uint32_t>(body.size());
  slot.body = std::move(body);
  code_.open = false;
  // The label names must not leak into the next body, where the same ones may appear.
  code_.labels.clear();
  return true;
}

} // namespace

// The entry point. *classes is cleared first and again on failure, so the caller gets all the
// classes of the text or none, and *error is set only on failure. The images own their bytes,
// while the text must stay in place during the call.
bool assembleText(std::string_view text, std::vector<ClassImage> *classes,
                  AsmError *error) {
  classes->clear();
  Parser p(text, classes, error);
  if (!p.run()) {
    classes->clear();
    return false;
  }
  return true;
}

// The name of this class as stored in the pool. Each step checks its index and tag, because an
// image may hold any index the text stated; if one does not fit, the result is empty.
std::string imageClassName(const ClassImage &image) {
  if (image.this_class == 0 || image.this_class >= image.pool.size())
    return {};
  const PoolEntry &c = image.pool[image.this_class];
  if (c.tag != CONSTANT_Class || c.a == 0 || c.a >= image.pool.size() ||
      image.pool[c.a].tag != CONSTANT_Utf8)
    return {};
  return image.pool[c.a].bytes;
}
