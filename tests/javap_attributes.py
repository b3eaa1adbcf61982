#!/usr/bin/env python3
"""The extended listing against javap, attribute by attribute.

    javap_attributes.py VORPEX [options] [CLASS-DIR...]

Every class file under the CLASS-DIRs (and, with the options below, of the
jars of a folder and of a JDK's run-time image) is listed with `vorpex -x`
and with `javap -v -p`, in batches, several at a time. Both listings are
parsed into one normal form: the constant-pool rows (index, kind, operand
indices, the text of Utf8 entries, the values of numbers); the class
header (this and super class indices, the member counts, a module's name
and version); the flags of the class, of every field and of every method
(the word and the names of its flags); every member's descriptor and a
method's args_size; and, for every attribute where it stands (class,
field, method, Code, record component), its content: indices, names,
flags, frame types with their absolute offsets and verification types,
annotation values with their element name indices, the JDK's
ModuleHashes, ModuleTarget and ModuleResolution. The two forms are
compared attribute by attribute; the report gives per kind how many were
compared and how many disagreed, and names the first disagreements.

Options:
  --java-dir DIR   also every class of the jars under DIR (unpacked into
                   the cache, or a temporary folder)
  --jdk HOME       also every class of HOME/lib/modules (jimage extract)
  --cache DIR      where the jars and the image are unpacked, reused while
                   their files are unchanged
  --image DIR      an image already extracted (the classes under DIR)
  --every N        only every N-th class, in sorted order
  --batch N        classes per javap and vorpex run (default 400)
  -P JOBS          runs at a time (default: the processors, at most 12)

Exit status 0 when every attribute agrees, 1 on a disagreement or a run
that failed, 77 when there is no class or no javap.
"""

import concurrent.futures
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

# ---------------------------------------------------------------------------
# Text.


def vorpex_unescape(s):
    """The text the listing's escapes stand for, as a str."""
    out = []
    i = 0
    n = len(s)
    simple = {'b': '\b', 't': '\t', 'n': '\n', 'f': '\f', 'r': '\r',
              '"': '"', "'": "'", '\\': '\\'}
    while i < n:
        c = s[i]
        if c != '\\' or i + 1 >= n:
            out.append(c)
            i += 1
            continue
        d = s[i + 1]
        if d in simple:
            out.append(simple[d])
            i += 2
        elif d == 'u' and i + 6 <= n:
            out.append(chr(int(s[i + 2:i + 6], 16)))
            i += 6
        elif d in '01234567' and i + 4 <= n:
            out.append(chr(int(s[i + 1:i + 4], 8)))
            i += 4
        elif d == 'x' and i + 4 <= n:
            out.append(chr(int(s[i + 2:i + 4], 16)))
            i += 4
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def javap_unescape(s):
    out = []
    i = 0
    n = len(s)
    simple = {'b': '\b', 't': '\t', 'n': '\n', 'f': '\f', 'r': '\r',
              '"': '"', "'": "'", '\\': '\\'}
    while i < n:
        c = s[i]
        if c == '\\' and i + 1 < n:
            d = s[i + 1]
            if d in simple:
                out.append(simple[d])
                i += 2
                continue
            if d == 'u' and i + 6 <= n and re.fullmatch(r'[0-9a-fA-F]{4}', s[i + 2:i + 6]):
                out.append(chr(int(s[i + 2:i + 6], 16)))
                i += 6
                continue
        out.append(c)
        i += 1
    return ''.join(out)


SURROGATE_PAIR = re.compile('[\ud800-\udbff][\udc00-\udfff]')


def norm_text(s):
    """Surrogate pairs as one character, so both sides compare alike."""
    return SURROGATE_PAIR.sub(
        lambda m: chr(0x10000 + ((ord(m.group(0)[0]) - 0xD800) << 10) +
                      (ord(m.group(0)[1]) - 0xDC00)), s)


def float32(text):
    t = text.strip()
    if t in ('NaN', 'nan', '-nan', 'NaNf'):
        return 'NaN'
    t = t.replace('Infinity', 'inf')
    if t[-1:] in ('f', 'F') and not t.endswith('inf'):
        t = t[:-1]
    v = float(t)
    return struct.unpack('>I', struct.pack('>f', v))[0]


def float64(text):
    t = text.strip()
    if t in ('NaN', 'nan', '-nan', 'NaNd'):
        return 'NaN'
    t = t.replace('Infinity', 'inf')
    if t[-1:] in ('d', 'D'):
        t = t[:-1]
    return struct.unpack('>Q', struct.pack('>d', float(t)))[0]


def long_value(text):
    return int(text.strip().rstrip('lL'))


def indent_of(line):
    return len(line) - len(line.lstrip(' '))


HEADING = re.compile(r'^( *)([A-Za-z][A-Za-z0-9_$]*):(?: (.*))?$')

# ---------------------------------------------------------------------------
# The normal form: per class a dict
#   'pool': {index: (kind, operands, value)}
#   'attrs': [(place, kind_name, normal_content)]
# place names where the attribute stands: 'class', 'field N', 'method N',
# 'code N', 'component N.M'.

# The kinds compared, as both listings name them.
ANNOTATION_KINDS = ('RuntimeVisibleAnnotations', 'RuntimeInvisibleAnnotations')
PARAMETER_KINDS = ('RuntimeVisibleParameterAnnotations',
                   'RuntimeInvisibleParameterAnnotations')
TYPE_KINDS = ('RuntimeVisibleTypeAnnotations', 'RuntimeInvisibleTypeAnnotations')

# ---------------------------------------------------------------------------
# vorpex -x.


def vx_ref_index(tok):
    m = re.match(r'#(\d+)', tok)
    return int(m.group(1)) if m else 0


class VorpexValueParser:
    """The element values of the annotation renderers, in the javap form
    with element names as text: s#16, e#20.#21, @#14(name=...), [..]."""

    def __init__(self, text):
        self.s = text
        self.i = 0

    def peek(self):
        return self.s[self.i] if self.i < len(self.s) else ''

    def ref(self):
        # "#N <...>" -> N; the text in angle brackets is skipped: a Utf8's
        # ends at '">' (its own quotes are escaped), others at '>'.
        m = re.compile(r'#(\d+) <').match(self.s, self.i)
        if not m:
            raise ValueError('no reference at %d: %r' % (self.i, self.s[self.i:self.i + 40]))
        self.i = m.end()
        if self.s.startswith('"', self.i):
            j = self.i + 1
            while True:
                k = self.s.find('"', j)
                if k < 0:
                    raise ValueError('unterminated text')
                if self.s[k - 1] == '\\' and not self.s.endswith('\\\\', 0, k):
                    j = k + 1
                    continue
                if self.s.startswith('">', k):
                    self.i = k + 2
                    break
                j = k + 1
        else:
            k = self.s.find('>', self.i)
            self.i = k + 1
        return int(m.group(1))

    def value(self):
        tag = self.peek()
        self.i += 1
        if tag == '@':
            return '@' + self.annotation_body()
        if tag == '[':
            items = []
            while self.peek() != ']':
                items.append(self.value())
                if self.peek() == ',':
                    self.i += 2
            self.i += 1
            return '[' + ','.join(items) + ']'
        if tag == 'e':
            t = self.ref()
            self.i += 1  # the blank
            c = self.ref()
            return 'e#%d.#%d' % (t, c)
        return '%s#%d' % (tag, self.ref())

    def annotation_body(self):
        t = self.ref()
        assert self.peek() == '('
        self.i += 1
        pairs = []
        while self.peek() != ')':
            m = re.compile(r'#(\d+) ').match(self.s, self.i)
            if not m:
                raise ValueError('no element name index at %d' % self.i)
            eq = self.s.index('=', m.end())
            name = vorpex_unescape(self.s[m.end():eq])
            self.i = eq + 1
            pairs.append('#%s %s=%s' % (m.group(1), name, self.value()))
            if self.peek() == ',':
                self.i += 2
        self.i += 1
        return '#%d(%s)' % (t, ','.join(pairs))


def vx_annotation(text):
    p = VorpexValueParser(text.strip())
    assert p.peek() == '@'
    p.i += 1
    return p.annotation_body()


def vx_value(text):
    return VorpexValueParser(text.strip()).value()


TYPE_TARGET = re.compile(r'^0x[0-9A-F]{2} (\w+)(.*?) path \[(.*?)\] (@.*)$')


def vx_type_annotation(text):
    m = TYPE_TARGET.match(text.strip())
    name, info, path, ann = m.groups()
    numbers = tuple(int(x) for x in re.findall(r'\d+', info))
    steps = []
    for step in path.split(', ') if path else []:
        if step.startswith('type_argument '):
            steps.append('TYPE_ARGUMENT(%s)' % step.split()[1])
        else:
            steps.append(step.upper())
    return (name.upper(), numbers, tuple(steps), vx_annotation(ann))


def vx_types(text, pool):
    """A verification type list "[int, #7 <Class X>]" as javap names them."""
    inner = text.strip()[1:-1]
    if not inner:
        return ()
    out = []
    p = VorpexValueParser(inner)
    while p.i < len(inner):
        if inner.startswith('#', p.i):
            out.append('class ' + class_name(pool, p.ref()))
        else:
            m = re.compile(r'(uninitialized \d+|uninitialized_this|[a-z]+)').match(inner, p.i)
            out.append(m.group(1))
            p.i = m.end()
        if inner.startswith(', ', p.i):
            p.i += 2
    return tuple(out)


def class_name(pool, index):
    e = pool.get(index)
    if not e or e[0] != 'Class':
        return '?%d' % index
    u = pool.get(int(e[1][1:]))
    return u[2] if u else '?'


def utf8(pool, index):
    e = pool.get(index)
    return e[2] if e and e[0] == 'Utf8' else None


POOL_ROW = re.compile(r'^ +#(\d+) (\w+) ')
POOL_UNUSABLE = re.compile(r'^ +#(\d+) \(unusable')


def vx_pool_row(line):
    m = POOL_ROW.match(line)
    if not m:
        if POOL_UNUSABLE.match(line):
            return None
        raise ValueError('pool row: ' + line)
    # Columns: the index in 7, a blank, the kind in 19, the operands, then
    # the constant's text from the operand renderer.
    idx, kind = int(m.group(1)), m.group(2)
    rest = line[27:]
    if rest.startswith(' '):
        ops, text = '', rest.lstrip(' ')
    else:
        ops, text = rest.split(' ', 1)
        text = text.lstrip(' ')
    text = text[1:-1]
    value = None
    if kind == 'Utf8':
        value = norm_text(vorpex_unescape(text[1:-1]))
    elif kind == 'Integer':
        value = int(text.split(' ', 1)[1])
    elif kind == 'Long':
        value = int(text.split(' ', 1)[1])
    elif kind == 'Float':
        value = float32(text.split(' ', 1)[1])
    elif kind == 'Double':
        value = float64(text.split(' ', 1)[1])
    return idx, (kind, ops, value)


def blocks(lines, start, base, skip_blank=True):
    """The attribute blocks from lines[start:]: a heading at indentation
    `base`, and every following line indented deeper (or blank). Stops at a
    line at `base` that is no heading or a shallower one."""
    out = []
    i = start
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            if not skip_blank:
                break
            i += 1
            continue
        ind = indent_of(line)
        m = HEADING.match(line)
        if ind != base or not m:
            break
        body = []
        j = i + 1
        while j < len(lines) and (not lines[j].strip() or indent_of(lines[j]) > base):
            if lines[j].strip():
                body.append(lines[j])
            j += 1
        while j > i + 1 and not lines[j - 1].strip():
            j -= 1
        out.append((m.group(2), m.group(3) or '', body))
        i = j
    return out, i


def vx_content(kind, rest, body, pool, base):
    """The normal content of one attribute of the vorpex -x listing."""
    rows = [b.strip() for b in body]
    if rest.startswith('malformed'):
        return ('malformed',)
    if kind in ('Signature',):
        return ('#%d' % vx_ref_index(rest),)
    if kind in ('ModuleMainClass',):
        return ('#%d' % vx_ref_index(rest),)
    if kind == 'NestHost':
        return (class_name(pool, vx_ref_index(rest)),)
    if kind in ('NestMembers', 'PermittedSubclasses'):
        return tuple(class_name(pool, vx_ref_index(r)) for r in rows)
    if kind == 'ModulePackages':
        return tuple('#%d' % vx_ref_index(r) for r in rows)
    if kind == 'EnclosingMethod':
        c = vx_ref_index(rest)
        method = 0 if rest.endswith(' -') else int(re.findall(r'#(\d+) <', rest)[-1])
        return ('#%d.#%d' % (c, method),)
    if kind in ('Deprecated', 'Synthetic'):
        return ()
    if kind == 'InnerClasses':
        out = []
        for r in rows[1:]:
            m = re.match(r'^(#\d+|-) +(#\d+|-) +(#\d+|-) +0x([0-9A-F]{4})', r)
            idx = tuple(0 if g == '-' else int(g[1:]) for g in m.groups()[:3])
            out.append(idx + (inner_class_javap_words(int(m.group(4), 16)),))
        return tuple(out)
    if kind == 'MethodParameters':
        out = []
        for r in rows[1:]:
            m = re.match(r'^(#\d+|-) +0x([0-9A-F]{4})', r)
            name = '<no name>' if m.group(1) == '-' else utf8(pool, int(m.group(1)[1:]))
            out.append((name, parameter_words(int(m.group(2), 16))))
        return tuple(out)
    if kind in ('LocalVariableTypeTable', 'LocalVariableTable'):
        out = []
        for r in rows[1:]:
            f = r.split(None, 4)
            name, sig = f[3], f[4]
            if kind == 'LocalVariableTable':
                out.append(tuple(f[:3]))
            else:
                out.append((f[0], f[1], f[2], vorpex_unescape(name), vorpex_unescape(sig)))
        return tuple(out)
    if kind == 'StackMapTable':
        out = []
        for r in rows[1:]:
            m = re.match(r'^(\d+) +(\d+) [a-z_0-9]+(?: \d+)?(?: locals (\[.*?\]))?(?: stack (\[.*\]))?$', r)
            if not m:
                raise ValueError('frame row: ' + r)
            locals_ = vx_types(m.group(3), pool) if m.group(3) else ()
            stack = vx_types(m.group(4), pool) if m.group(4) else ()
            out.append((int(m.group(2)), int(m.group(1)), locals_, stack))
        return tuple(out)
    if kind in ANNOTATION_KINDS:
        return tuple(vx_annotation(r) for r in rows)
    if kind in PARAMETER_KINDS:
        out = []
        for r in rows:
            if r.startswith('parameter '):
                out.append([])
            else:
                out[-1].append(vx_annotation(r))
        return tuple(tuple(p) for p in out)
    if kind in TYPE_KINDS:
        return tuple(vx_type_annotation(r) for r in rows)
    if kind == 'AnnotationDefault':
        return (vx_value(rest),)
    if kind == 'Module':
        return vx_module(rest, rows)
    if kind == 'Record':
        return vx_record(body, pool, base)
    if kind == 'SourceFile':
        return (utf8(pool, vx_ref_index(rest)),)
    if kind == 'descriptor':
        return (norm_text(vorpex_unescape(rest)),)
    if kind == 'flags':
        return vx_flags(rest)
    if kind == 'ModuleTarget':
        return ('#%d' % vx_ref_index(rest),)
    if kind == 'ModuleResolution':
        return (int(rest.split()[0], 16),)
    if kind == 'ModuleHashes':
        hashes = []
        for r in rows:
            m = re.match(r'^#(\d+) <.*> (\d+) bytes? ?([0-9A-F]*)$', r)
            hashes.append((int(m.group(1)), m.group(3).lower()))
        return ('#%d' % vx_ref_index(rest.split('algorithm ', 1)[1]), tuple(hashes))
    # Unknown kinds and the bodies shown as bytes: length and bytes shown.
    m = re.match(r'^(\d+) bytes?$', rest)
    if m:
        data = []
        for r in rows:
            if r == '...':
                break
            hexes = r.split(':', 1)[1].split('  ')[0].split()
            data.extend(int(h, 16) for h in hexes)
        return ('length %s' % m.group(1), bytes(data).hex())
    return ('?', rest)


def vx_flags(text):
    """A flags line "0x0041 ACC_PUBLIC ACC_BRIDGE 0x0200": the word and the
    names (a bit no flag names is left out: javap names none)."""
    words = text.split()
    return (int(words[0], 16), tuple(w for w in words[1:] if w.startswith('ACC_')))


def vx_module(rest, rows):
    idx = re.findall(r'#(\d+) <', rest)
    head = re.match(r'^#(\d+) <.*?> 0x([0-9A-F]{4})', rest)
    version = 0 if rest.endswith('version -') else int(idx[-1])
    out = [('module', int(head.group(1)), int(head.group(2), 16), version)]
    for r in rows:
        word = r.split(' ', 1)[0]
        refs = [int(x) for x in re.findall(r'#(\d+) <', r)]
        flags = re.search(r' 0x([0-9A-F]{4})', r)
        if word == 'requires':
            v = 0 if r.endswith('version -') else refs[-1]
            out.append(('requires', refs[0], int(flags.group(1), 16), v))
        elif word in ('exports', 'opens'):
            out.append((word, refs[0], int(flags.group(1), 16), tuple(refs[1:])))
        elif word == 'uses':
            out.append(('uses', refs[0]))
        elif word == 'provides':
            out.append(('provides', refs[0], tuple(refs[1:])))
    return tuple(out)


def vx_record(body, pool, base):
    comps = []
    i = 0
    while i < len(body):
        line = body[i]
        if indent_of(line) == base + 2:
            refs = [int(x) for x in re.findall(r'#(\d+) <', line)]
            attrs, j = blocks(body, i + 1, base + 4)
            content = tuple((k, vx_content(k, r, b, pool, base + 4)) for k, r, b in attrs)
            comps.append((utf8(pool, refs[0]), utf8(pool, refs[1]), content))
            i = j
        else:
            i += 1
    return tuple(comps)


def inner_class_javap_words(flags):
    # javap names the Java modifiers of an inner class, an interface's
    # abstract left out.
    if flags & 0x0200:
        flags &= ~0x0400
    words = []
    for bit, w in ((0x0001, 'public'), (0x0002, 'private'), (0x0004, 'protected'),
                   (0x0008, 'static'), (0x0010, 'final'), (0x0400, 'abstract')):
        if flags & bit:
            words.append(w)
    return ' '.join(words)


def parameter_words(flags):
    words = []
    for bit, w in ((0x0010, 'final'), (0x1000, 'synthetic'), (0x8000, 'mandated')):
        if flags & bit:
            words.append(w)
    return ' '.join(words)


def parse_vorpex(text):
    """Class name -> normal form, from the -x listings of a batch."""
    classes = {}
    lines = text.split('\n')
    starts = [i for i, l in enumerate(lines[:-1]) if l.startswith('>> ') and l.endswith(' <<')
              and lines[i + 1].startswith('--------- VORPEX')]
    starts.append(len(lines))
    for s, e in zip(starts, starts[1:]):
        name = lines[s][3:-3]
        classes[name] = parse_vorpex_class(lines[s + 1:e])
    return classes


def parse_vorpex_class(lines):
    pool = {}
    attrs = []
    i = lines.index('Constant pool:') + 1
    while lines[i].strip():
        row = vx_pool_row(lines[i])
        if row:
            pool[row[0]] = row[1]
        i += 1
    # The class declaration (a module's heading), the lines below it, then
    # its attributes at column 0 up to '{'.
    while not lines[i].strip():
        i += 1
    decl = lines[i]
    if decl.startswith('module '):
        attrs.append(('class', 'module', (norm_text(vorpex_unescape(decl[len('module '):])),)))
    while not lines[i].startswith('  flags: '):
        i += 1
    attrs.append(('class', 'flags', vx_flags(lines[i][len('  flags: '):])))
    this = re.match(r'^  this_class: #(\d+)', lines[i + 1]).group(1)
    sup = lines[i + 2][len('  super_class: '):]
    counts = tuple(int(x) for x in re.findall(r'\d+', lines[i + 3]))
    attrs.append(('class', 'class header',
                  (int(this), 0 if sup == 'none' else int(re.match(r'#(\d+)', sup).group(1)), counts)))
    i += 4
    if lines[i] == '>> ACC_SUPER bit set <<':
        i += 1
    cls, i = blocks(lines, i, 0)
    for k, r, b in cls:
        attrs.append(('class', k, vx_content(k, r, b, pool, 0)))
    source = next((l for l in lines if l.startswith('Compiled from ')), None)
    if source is not None:
        attrs.append(('class', 'SourceFile', (vorpex_unescape(source[len('Compiled from '):]),)))
    assert lines[i].startswith('{'), lines[i]
    i += 1
    # Fields: up to the first blank line, each with its attributes.
    field = 0
    if lines[i] != '}' and lines[i].startswith('    '):
        while lines[i].strip():
            field_attrs, j = blocks(lines, i + 1, 8, False)
            for k, r, b in field_attrs:
                attrs.append(('field %d' % field, k, vx_content(k, r, b, pool, 8)))
            field += 1
            i = j
    # Methods.
    method = -1
    in_code = False
    while i < len(lines):
        line = lines[i]
        if line.startswith('Method '):
            method += 1
            in_code = False
            i += 1
            continue
        if method >= 0 and not in_code and line.startswith('  ') and not line.startswith('   '):
            m = HEADING.match(line)
            if m and m.group(2) in ('descriptor', 'flags', 'args_size'):
                kind, rest = m.group(2), m.group(3) or ''
                content = (int(rest),) if kind == 'args_size' else vx_content(kind, rest, [], pool, 2)
                attrs.append(('method %d' % method, kind, content))
                i += 1
                continue
        if line.startswith('>> max_stack='):
            in_code = True
            m = re.match(r'>> max_stack=(\d+), max_locals=(\d+) <<', line)
            attrs.append(('method %d' % method, 'Code', (int(m.group(1)), int(m.group(2)))))
            i += 1
            continue
        if line == 'Line number table:' or line == 'Local variable table:':
            kind = 'LineNumberTable' if line[0] == 'L' and line[1] == 'i' else 'LocalVariableTable'
            j = i + 2
            rows = []
            while j < len(lines) and lines[j].startswith(' ') and lines[j].strip():
                rows.append(lines[j])
                j += 1
            if kind == 'LineNumberTable':
                content = tuple(tuple(r.split()) for r in rows)
            else:
                content = tuple(tuple(r.split(None, 3)[:3]) for r in rows)
            attrs.append(('code %d' % method, kind, content))
            i = j
            continue
        if method >= 0 and HEADING.match(line) and not line.startswith(' '):
            found, j = blocks(lines, i, 0)
            place = ('code %d' if in_code else 'method %d') % method
            for k, r, b in found:
                attrs.append((place, k, vx_content(k, r, b, pool, 0)))
            i = j
            continue
        if line == 'Bootstrap methods:':
            rows = []
            j = i + 1
            while j < len(lines) and lines[j].startswith(' '):
                rows.append(lines[j])
                j += 1
            out = []
            for r in rows:
                m = re.match(r'^ +(\d+) #(\d+) ', r)
                if m:
                    out.append([int(m.group(2))])
                else:
                    out[-1].append(int(re.match(r'^ +#(\d+)', r).group(1)))
            attrs.append(('class', 'BootstrapMethods', tuple(tuple(x) for x in out)))
            i = j
            continue
        i += 1
    return {'pool': pool, 'attrs': attrs}

# ---------------------------------------------------------------------------
# javap -v -p.


JAVAP_POOL = re.compile(r'^ *#(\d+) = (\w+)')


def jp_pool_row(line, out):
    m = JAVAP_POOL.match(line)
    if not m:
        return False
    # The kind stands in a column of 19; the text follows it as it is.
    idx, kind = int(m.group(1)), m.group(2)
    rest = line[line.index(' = ') + 3 + 19:] if len(line) > line.index(' = ') + 3 + 19 else ''
    value = None
    ops = ''
    if kind == 'Utf8':
        value = norm_text(javap_unescape(rest))
    else:
        body = rest.split(' //', 1)[0].strip()
        if kind == 'Integer':
            value = int(body)
        elif kind == 'Long':
            value = long_value(body)
        elif kind == 'Float':
            value = float32(body)
        elif kind == 'Double':
            value = float64(body)
        else:
            ops = body
    if kind == 'Utf8' and rest == '':
        value = ''
    out[idx] = (kind, ops, value)
    return True


class JavapValueParser:
    def __init__(self, text, pool):
        self.s = text
        self.i = 0
        self.pool = pool

    def num(self):
        m = re.compile(r'#(\d+)').match(self.s, self.i)
        self.i = m.end()
        return int(m.group(1))

    def peek(self):
        return self.s[self.i] if self.i < len(self.s) else ''

    def annotation_body(self):
        t = self.num()
        assert self.peek() == '('
        self.i += 1
        pairs = []
        while self.peek() != ')':
            n = self.num()
            assert self.peek() == '='
            self.i += 1
            name = utf8(self.pool, n)
            pairs.append('#%d %s=%s' % (n, name, self.value()))
            if self.peek() == ',':
                self.i += 1
        self.i += 1
        return '#%d(%s)' % (t, ','.join(pairs))

    def value(self):
        tag = self.peek()
        self.i += 1
        if tag == '@':
            return '@' + self.annotation_body()
        if tag == '[':
            items = []
            while self.peek() != ']':
                items.append(self.value())
                if self.peek() == ',':
                    self.i += 1
            self.i += 1
            return '[' + ','.join(items) + ']'
        if tag == 'e':
            a = self.num()
            assert self.peek() == '.'
            self.i += 1
            return 'e#%d.#%d' % (a, self.num())
        return '%s#%d' % (tag, self.num())


def jp_annotation(text, pool):
    m = re.match(r'^\d+: (#.*)$', text.strip())
    p = JavapValueParser(m.group(1), pool)
    return p.annotation_body(), m.group(1)[p.i:]


def jp_type_annotation(text, pool):
    ann, rest = jp_annotation(text, pool)
    rest = rest[2:]  # ": "
    loc = ()
    if ', location=[' in rest:
        rest, path = rest.split(', location=[', 1)
        loc = tuple(path.rstrip(']').split(', '))
    name = rest.split(',', 1)[0]
    numbers = tuple(int(x) for x in re.findall(r'\d+', rest[len(name):]))
    return (name, numbers, loc, ann)


def jp_types(text):
    inner = text.strip()
    if not inner.startswith('['):
        return ()
    inner = inner[1:-1].strip()
    if not inner:
        return ()
    out = []
    for t in inner.split(', '):
        t = t.strip()
        if t.startswith('class '):
            out.append('class ' + t[6:].strip('"'))
        elif t == 'this':
            # javap's word for uninitialized_this
            out.append('uninitialized_this')
        else:
            out.append(t)
    return tuple(out)


def jp_content(kind, rest, body, pool, base):
    rows = [b.strip() for b in body]
    if kind in ('Signature', 'ModuleMainClass'):
        return ('#%d' % int(re.match(r'#(\d+)', rest).group(1)),)
    if kind == 'NestHost':
        return (rest.split('class ', 1)[1].strip(),)
    if kind in ('NestMembers', 'PermittedSubclasses'):
        return tuple(r for r in rows)
    if kind == 'ModulePackages':
        return tuple(r.split()[0] for r in rows)
    if kind == 'EnclosingMethod':
        return (rest.split()[0],)
    if kind in ('Deprecated', 'Synthetic'):
        return ()
    if kind == 'InnerClasses':
        out = []
        for r in rows:
            r = r.split(';', 1)[0]
            m = re.match(r'^((?:[a-z]+ )*)(?:#(\d+)= )?#(\d+)(?: of #(\d+))?$', r)
            words, name, inner, outer = m.groups()
            out.append((int(inner), int(outer or 0), int(name or 0), words.strip()))
        return tuple(out)
    if kind == 'MethodParameters':
        out = []
        for r in body[1:]:
            name = r[indent_of(r):indent_of(r) + 30].rstrip() if len(r) > indent_of(r) + 30 else r.strip()
            flags = r[indent_of(r) + 31:].strip() if len(r) > indent_of(r) + 31 else ''
            out.append((name, flags))
        return tuple(out)
    if kind in ('LocalVariableTypeTable', 'LocalVariableTable'):
        out = []
        for r in rows[1:]:
            f = r.split(None, 4)
            if kind == 'LocalVariableTable':
                out.append(tuple(f[:3]))
            else:
                out.append(tuple(f))
        return tuple(out)
    if kind == 'LineNumberTable':
        out = []
        for r in rows:
            m = re.match(r'^line (\d+): (\d+)$', r)
            out.append((m.group(2), m.group(1)))
        return tuple(out)
    if kind == 'StackMapTable':
        frames = []
        offset = -1
        cur = None
        for r in rows:
            m = re.match(r'^frame_type = (\d+)', r)
            if m:
                t = int(m.group(1))
                cur = {'type': t, 'delta': t if t < 64 else (t - 64 if t < 128 else None),
                       'locals': (), 'stack': ()}
                frames.append(cur)
            elif r.startswith('offset_delta = '):
                cur['delta'] = int(r.split('=')[1])
            elif r.startswith('locals = '):
                cur['locals'] = jp_types(r.split('=', 1)[1])
            elif r.startswith('stack = '):
                cur['stack'] = jp_types(r.split('=', 1)[1])
        out = []
        for f in frames:
            offset = f['delta'] if offset < 0 else offset + f['delta'] + 1
            out.append((f['type'], offset, f['locals'], f['stack']))
        return tuple(out)
    if kind in ANNOTATION_KINDS:
        return tuple(jp_annotation(b, pool)[0] for b in body if indent_of(b) == base + 2)
    if kind in PARAMETER_KINDS:
        out = []
        for b in body:
            if indent_of(b) == base + 2 and b.strip().startswith('parameter '):
                out.append([])
            elif indent_of(b) == base + 4 and re.match(r'^\d+: #', b.strip()):
                out[-1].append(jp_annotation(b, pool)[0])
        return tuple(tuple(p) for p in out)
    if kind in TYPE_KINDS:
        return tuple(jp_type_annotation(b, pool) for b in body if indent_of(b) == base + 2)
    if kind == 'AnnotationDefault':
        first = body[0].strip()
        return (JavapValueParser(first.split('default_value: ', 1)[1], pool).value(),)
    if kind == 'Module':
        return jp_module(body, base)
    if kind == 'Record':
        return jp_record(body, pool, base)
    if kind == 'SourceFile':
        return (javap_unescape(rest.strip()[1:-1]),)
    if kind == 'BootstrapMethods':
        out = []
        for r in rows:
            m = re.match(r'^\d+: #(\d+) ', r)
            if m:
                out.append([int(m.group(1))])
            elif r.startswith('#'):
                out[-1].append(int(r.split()[0][1:]))
        return tuple(tuple(x) for x in out)
    # javap decodes three attributes of the JDK's own that the listing shows
    # as bytes: their bytes again, from javap's rows.
    if kind == 'ModuleTarget':
        return ('#%d' % int(re.search(r'#(\d+)', rows[0]).group(1)),)
    if kind == 'ModuleResolution':
        return (int(rows[0].split()[0], 0),)
    if kind == 'ModuleHashes':
        algorithm = '#%d' % int(re.search(r'#(\d+)', rows[0]).group(1))
        hashes = []
        for r in rows[2:]:
            if r.startswith('#'):
                hashes.append([int(r.split()[0][1:]), ''])
            elif r.startswith('hash: ['):
                hashes[-1][1] = bytes.fromhex(r[7:-1]).hex()
        return (algorithm, tuple(tuple(h) for h in hashes))
    m = re.match(r'^length = 0x([0-9A-Fa-f]+) \(unknown attribute\)$', rest)
    if m:
        length = int(m.group(1), 16)
        data = bytes(int(h, 16) for r in rows for h in r.split())
        return ('length %d' % length, data[:256].hex())
    return ('?', rest)


def jp_module(body, base):
    ent = [(indent_of(b), b.strip().split(' //')[0].strip()) for b in body]
    i = 0
    name, flags = ent[0][1][1:].split(',')
    out = [('module', int(name), int(flags, 16), int(ent[1][1][1:] or 0))]
    i = 2
    def count():
        nonlocal i
        n = int(ent[i][1])
        i += 1
        return n
    for _ in range(count()):
        idx, fl = ent[i][1][1:].split(',')
        ver = int(ent[i + 1][1][1:])
        out.append(('requires', int(idx), int(fl, 16), ver))
        i += 2
    for word in ('exports', 'opens'):
        for _ in range(count()):
            idx, fl = ent[i][1][1:].split(',')
            row_indent = ent[i][0]
            i += 1
            to = []
            while i < len(ent) and ent[i][0] > row_indent:
                to.append(int(ent[i][1][1:]))
                i += 1
            out.append((word, int(idx), int(fl, 16), tuple(to)))
    for _ in range(count()):
        out.append(('uses', int(ent[i][1][1:])))
        i += 1
    for _ in range(count()):
        idx = int(ent[i][1][1:])
        row_indent = ent[i][0]
        i += 1
        w = []
        while i < len(ent) and ent[i][0] > row_indent:
            w.append(int(ent[i][1][1:]))
            i += 1
        out.append(('provides', idx, tuple(w)))
    return tuple(out)


def jp_record(body, pool, base):
    comps = []
    i = 0
    while i < len(body):
        line = body[i]
        if indent_of(line) == base + 2:
            decl = line.strip().rstrip(';')
            name = decl.rsplit(' ', 1)[1]
            j = i + 1
            desc = None
            if j < len(body) and body[j].strip().startswith('descriptor: '):
                desc = body[j].strip()[len('descriptor: '):]
                j += 1
            attrs, j = blocks(body, j, base + 4)
            content = tuple((k, jp_content(k, r, b, pool, base + 4)) for k, r, b in attrs)
            comps.append((name, desc, content))
            i = j
        else:
            i += 1
    return tuple(comps)


def parse_javap(text):
    classes = {}
    lines = text.split('\n')
    starts = [i for i, l in enumerate(lines) if l.startswith('Classfile ')]
    starts.append(len(lines))
    for s, e in zip(starts, starts[1:]):
        path = lines[s][len('Classfile '):]
        classes[path] = parse_javap_class(lines[s + 1:e])
    return classes


def jp_flags(text):
    """javap's "(0x0041) ACC_PUBLIC, ACC_BRIDGE": the word and the names."""
    m = re.match(r'^\(0x([0-9a-fA-F]+)\)(.*)$', text.strip())
    names = tuple(w.strip() for w in m.group(2).split(',') if w.strip().startswith('ACC_'))
    return (int(m.group(1), 16), names)


def parse_javap_class(lines):
    pool = {}
    attrs = []
    # The header: the declaration, then flags, this and super class and the
    # counts at two blanks.
    head = lines[:lines.index('Constant pool:')]
    decl = next(l for l in head if l and not l.startswith(' '))
    if re.match(r'^(open )?module ', decl):
        attrs.append(('class', 'module', (norm_text(javap_unescape(decl.split('module ', 1)[1])),)))
    field_of = lambda word: next(l for l in head if l.startswith('  ' + word + ': '))
    attrs.append(('class', 'flags', jp_flags(field_of('flags').split(': ', 1)[1])))
    this = int(re.search(r'#(\d+)', field_of('this_class')).group(1))
    sup = int(re.search(r'#(\d+)', field_of('super_class')).group(1))
    counts = tuple(int(x) for x in re.findall(r'\d+', field_of('interfaces')))
    attrs.append(('class', 'class header', (this, sup, counts)))
    i = lines.index('Constant pool:') + 1
    while i < len(lines) and lines[i] != '{':
        if not jp_pool_row(lines[i], pool) and lines[i].lstrip().startswith('#'):
            raise ValueError('javap pool row: ' + lines[i])
        i += 1
    i += 1
    field = method = 0
    while i < len(lines) and lines[i] != '}':
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        # A member: its declaration, then descriptor and flags, then its
        # attributes at four blanks.
        j = i + 1
        desc = lines[j].strip()[len('descriptor: '):]
        j += 1
        member_flags = None
        while lines[j].startswith('    flags:'):
            member_flags = jp_flags(lines[j].split(': ', 1)[1])
            j += 1
        if desc.startswith('('):
            place, n = 'method %d', method
            method += 1
        else:
            place, n = 'field %d', field
            field += 1
        attrs.append((place % n, 'descriptor', (norm_text(javap_unescape(desc)),)))
        if member_flags is not None:
            attrs.append((place % n, 'flags', member_flags))
        found, j = blocks(lines, j, 4)
        for k, r, b in found:
            if k == 'Code':
                attrs.append((place % n, 'Code', tuple(int(x) for x in re.findall(r'=(\d+)', b[0])[:2])))
                attrs.append((place % n, 'args_size', (int(re.search(r'args_size=(\d+)', b[0]).group(1)),)))
                nested, _ = blocks(b, next((q for q, l in enumerate(b) if HEADING.match(l) and indent_of(l) == 6), len(b)), 6)
                for k2, r2, b2 in nested:
                    attrs.append(('code %d' % n, k2, jp_content(k2, r2, b2, pool, 6)))
            elif k == 'ConstantValue' or k == 'Exceptions':
                continue
            else:
                attrs.append((place % n, k, jp_content(k, r, b, pool, 4)))
        i = j
    i += 1
    found, _ = blocks(lines, i, 0)
    for k, r, b in found:
        attrs.append(('class', k, jp_content(k, r, b, pool, 0)))
    return {'pool': pool, 'attrs': attrs}

# ---------------------------------------------------------------------------
# Comparison.


def compare(vx, jp, name, counts, problems):
    def tally(kind, ok, detail):
        c = counts.setdefault(kind, [0, 0])
        c[0] += 1
        if not ok:
            c[1] += 1
            if len(problems) < 40:
                problems.append('%s: %s: %s' % (name, kind, detail))

    for idx, row in jp['pool'].items():
        mine = vx['pool'].get(idx)
        if mine and row[0] == 'Utf8' and mine[0] == 'Utf8':
            # javap trims the blanks at the end of its lines, a Utf8
            # text's own among them.
            # A lone surrogate reaches javap's output as '?'.
            text = re.sub('[\ud800-\udfff]', '?', mine[2].rstrip(' '))
            mine = (mine[0], mine[1], text)
        tally('pool ' + row[0], mine == row, '#%d javap %r vorpex %r' % (idx, row, mine))
    for idx in vx['pool']:
        if idx not in jp['pool']:
            tally('pool ' + vx['pool'][idx][0], False, '#%d only in vorpex' % idx)
    # Attributes where they stand, in file order, kinds matched in order.
    def by_place(attrs):
        d = {}
        for place, kind, content in attrs:
            d.setdefault((place, kind), []).append(content)
        return d
    mine = by_place(vx['attrs'])
    theirs = by_place(jp['attrs'])
    for key in sorted(set(mine) | set(theirs)):
        # javap shows args_size in a Code attribute only.
        if key[1] == 'args_size' and key not in theirs:
            continue
        a = mine.get(key, [])
        b = theirs.get(key, [])
        for k in range(max(len(a), len(b))):
            x = a[k] if k < len(a) else None
            y = b[k] if k < len(b) else None
            # The flags and descriptors are counted by the place they
            # belong to.
            kind = key[1]
            if kind in ('flags', 'descriptor'):
                kind = '%s (%s)' % (kind, key[0].split()[0])
            tally(kind, x == y, '%s: vorpex %r javap %r' % (key[0], x, y))


def run_batch(vorpex, files):
    """Both listings of a batch, parsed; (pairs, errors)."""
    errors = []
    vx = subprocess.run([vorpex, '-x'] + files, capture_output=True)
    if vx.returncode != 0 or vx.stderr:
        errors.append('vorpex -x exit %d: %s' % (vx.returncode, vx.stderr.decode(errors='replace')[:500]))
    # javap's JIT at its first tier: these runs are too short for the second.
    jp = subprocess.run(['javap', '-J-XX:TieredStopAtLevel=1', '-J-XX:+UseSerialGC',
                         '-v', '-p'] + files, capture_output=True)
    if jp.returncode != 0:
        errors.append('javap exit %d: %s' % (jp.returncode, jp.stderr.decode(errors='replace')[:300]))
    counts = {}
    problems = []
    try:
        mine = parse_vorpex(vx.stdout.decode('ascii', errors='replace'))
    except Exception as e:  # a listing the parser does not follow
        return counts, problems, errors + ['vorpex listing not parsed: %r' % e], len(files)
    theirs_text = jp.stdout.decode('utf-8', errors='surrogateescape')
    try:
        theirs = parse_javap(theirs_text)
    except Exception as e:
        return counts, problems, errors + ['javap listing not parsed: %r' % e], len(files)
    for f in files:
        v = mine.get(f)
        j = theirs.get(os.path.abspath(f)) or theirs.get(f)
        if v is None or j is None:
            errors.append('%s: %s' % (f, 'no vorpex listing' if v is None else 'no javap listing'))
            continue
        try:
            compare(v, j, f, counts, problems)
        except Exception as e:
            errors.append('%s: comparison failed: %r' % (f, e))
    return counts, problems, errors, 0


def run_class(vorpex, f):
    """One class alone: names the class of a batch that did not parse."""
    counts, problems, errors, unparsed = run_batch(vorpex, [f])
    if unparsed:
        errors = ['%s: %s' % (f, e) for e in errors]
    return counts, problems, errors, unparsed


def extract_jars(java_dir, dest):
    jars = sorted(set(os.path.realpath(os.path.join(r, n))
                      for r, _, ns in os.walk(java_dir) for n in ns if n.endswith('.jar')))
    dirs = []
    for k, jar in enumerate(jars):
        st = os.stat(jar)
        tag = hashlib.sha1(('%s %d %d' % (jar, st.st_size, st.st_mtime)).encode()).hexdigest()[:16]
        d = os.path.join(dest, tag)
        if not os.path.isdir(d):
            tmp = d + '.tmp'
            shutil.rmtree(tmp, ignore_errors=True)
            os.makedirs(tmp)
            subprocess.run(['unzip', '-qq', '-o', jar, '*.class', '-d', tmp],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.rename(tmp, d)
        dirs.append(d)
    return dirs


def extract_image(jdk, dest):
    modules = os.path.join(jdk, 'lib', 'modules')
    st = os.stat(modules)
    stamp = '%s %d %d' % (os.path.realpath(modules), st.st_size, st.st_mtime)
    image = os.path.join(dest, 'image')
    try:
        with open(image + '.stamp') as f:
            if f.read().strip() == stamp and os.path.isdir(image):
                return image
    except OSError:
        pass
    shutil.rmtree(image, ignore_errors=True)
    subprocess.run([os.path.join(jdk, 'bin', 'jimage'), 'extract', '--dir', image + '.tmp', modules], check=True)
    os.rename(image + '.tmp', image)
    with open(image + '.stamp', 'w') as f:
        f.write(stamp + '\n')
    return image


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    vorpex = os.path.abspath(argv[1])
    dirs = []
    java_dir = jdk = cache = None
    every, batch = 1, 400
    jobs = int(os.environ.get('VORPEX_JOBS') or 0) or max(2, min(12, os.cpu_count() or 2))
    args = argv[2:]
    while args:
        a = args.pop(0)
        if a == '--java-dir':
            java_dir = args.pop(0)
        elif a == '--jdk':
            jdk = args.pop(0)
        elif a == '--cache':
            cache = args.pop(0)
        elif a == '--image':
            dirs.append(args.pop(0))
        elif a == '--every':
            every = int(args.pop(0))
        elif a == '--batch':
            batch = int(args.pop(0))
        elif a == '-P':
            jobs = int(args.pop(0))
        else:
            dirs.append(a)
    if shutil.which('javap') is None:
        print('javap not installed: nothing compared')
        return 77
    scratch = tempfile.mkdtemp()
    try:
        work = cache or scratch
        if java_dir and os.path.isdir(java_dir):
            os.makedirs(os.path.join(work, 'jars'), exist_ok=True)
            dirs += extract_jars(java_dir, os.path.join(work, 'jars'))
        if jdk:
            if jdk == 'javac':
                javac = shutil.which('javac')
                jdk = os.path.dirname(os.path.dirname(os.path.realpath(javac))) if javac else ''
            if jdk and os.path.isfile(os.path.join(jdk, 'lib', 'modules')):
                os.makedirs(work, exist_ok=True)
                dirs.append(extract_image(jdk, work))
        files = sorted(os.path.join(r, n) for d in dirs for r, _, ns in os.walk(d)
                       for n in ns if n.endswith('.class'))
        files = files[::every]
        if not files:
            print('no class to compare')
            return 77
        t0 = time.time()
        batches = [files[k:k + batch] for k in range(0, len(files), batch)]
        counts, problems, errors = {}, [], []
        with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
            results = list(zip(batches, pool.map(run_batch, [vorpex] * len(batches), batches)))
        # A batch that did not parse is rerun one class at a time.
        for b, (c, p, e, unparsed) in results:
            if unparsed:
                with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
                    singles = list(pool.map(run_class, [vorpex] * len(b), b))
                for c2, p2, e2, _ in singles:
                    for k, v in c2.items():
                        counts.setdefault(k, [0, 0])
                        counts[k][0] += v[0]
                        counts[k][1] += v[1]
                    problems += p2
                    errors += e2
                continue
            for k, v in c.items():
                counts.setdefault(k, [0, 0])
                counts[k][0] += v[0]
                counts[k][1] += v[1]
            problems += p
            errors += e
        print('%d classes compared in %.1f s' % (len(files), time.time() - t0))
        print('%-40s %10s %10s' % ('kind', 'compared', 'disagreed'))
        for k in sorted(counts):
            print('%-40s %10d %10d' % (k, counts[k][0], counts[k][1]))
        bad = sum(v[1] for v in counts.values())
        for p in problems[:40]:
            print('DISAGREE ' + p)
        for e in errors[:40]:
            print('FAIL ' + e)
        print('%d disagreements, %d failures' % (bad, len(errors)))
        return 0 if bad == 0 and not errors else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
