#!/usr/bin/env python3
"""Rewrites expected recorder traces in the test sources into the recorders' one syntax.

The test recorders (RecordingFormat, RecordingExporter) write every line through
noxtest::TraceLine. With NOX_TRACE_PAIRS=FILE they also log, for each line, the form
that recorder wrote before ("earlier<TAB>now"). This script runs the test executables
with that log, then replaces every C++ string literal in the given sources whose text
is an earlier line (or several lines joined by newlines, each ended by one) with the
lines as they are written now; lines it does not know stay as they are, and a line
with two different present forms is reported and left alone.

Usage (after a build):
    python3 scripts/regen-traces.py [--build build] [SOURCE ...]
Without SOURCE it rewrites the sources under Tests/ that include a recorder's header
(RecordingFormat.h, RecordingExporter.h, NativeFixtures.h, NoxWriteActionTestUtil.h).
Re-run the suite after; a trace built from pieces in code is not a literal, and a
bare callback name ("endShape") is converted only inside a brace list that holds a
line with arguments (elsewhere it may be a name, as in quiet or refuse): the rest
stays for a hand edit.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

# A C++ string literal (no raw strings, no prefix), or several side by side, which the
# compiler joins into one.
ONE = r'"(?:[^"\\\n]|\\.)*"'
LITERAL = re.compile(r'(?<![A-Za-z0-9_])' + ONE + r'(?:\s*' + ONE + r')*')
PART = re.compile(ONE)

ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", 'a': '\a',
           'b': '\b', 'f': '\f', 'v': '\v', '?': '?'}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == 'x':
            m = re.match(r'[0-9A-Fa-f]+', body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif n in '01234567':
            m = re.match(r'[0-7]{1,3}', body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return ''.join(out)


def escape(text):
    out = []
    for ch in text:
        if ch == '\\':
            out.append('\\\\')
        elif ch == '"':
            out.append('\\"')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append('\\x%02x' % ord(ch))
        else:
            out.append(ch)
    return ''.join(out)


# The recorders themselves, whose literals are callback names, not traces.
RECORDER_SOURCES = {'TraceLine.h', 'TraceLine.cpp', 'RecordingFormat.h', 'RecordingFormat.cpp',
                    'RecordingExporter.h', 'RecordingExporter.cpp'}
# Sources that compare the recorders' traces: they include one of these. Other
# recorders (the OBJ format's) keep syntaxes of their own.
RECORDER_HEADERS = ('RecordingFormat.h', 'RecordingExporter.h', 'NativeFixtures.h', 'NoxWriteActionTestUtil.h')


def uses_recorders(path):
    text = path.read_text(encoding='utf-8', errors='replace')
    return any(f'{h}"' in text for h in RECORDER_HEADERS)


def collect_pairs(build):
    tests = sorted(p for p in (build / 'Tests').glob('*Test') if p.is_file() and os.access(p, os.X_OK))
    if not tests:
        sys.exit(f'no test executables under {build}/Tests: build first')
    with tempfile.NamedTemporaryFile('r', suffix='.pairs', delete=False) as log:
        path = log.name
    env = dict(os.environ, NOX_TRACE_PAIRS=path)
    for t in tests:
        subprocess.run([str(t)], cwd=build / 'Tests', env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    pairs, clashes = {}, set()
    with open(path, encoding='utf-8', errors='surrogateescape') as f:
        for line in f:
            line = line.rstrip('\n')
            if '\t' not in line:
                continue
            old, new = line.split('\t', 1)
            if pairs.setdefault(old, new) != new:
                clashes.add(old)
    os.unlink(path)
    for c in sorted(clashes):
        print(f'ambiguous, left alone: {c}', file=sys.stderr)
        pairs.pop(c, None)
    return pairs


def convert(text, pairs):
    """The literal's text in the present syntax, or None when not a known trace."""
    if re.fullmatch(r'[A-Za-z0-9]+', text):
        return None  # a bare callback name: a name in a list (quiet, refuse, linesOf) as often as a line
    if text in pairs:
        return pairs[text] if pairs[text] != text else None
    if '\n' in text:
        lines = text.split('\n')
        ends_open = lines[-1] != ''
        body = lines if ends_open else lines[:-1]
        # Lines the recorders did not write (a log line a test appends) stay as they are.
        if body and any(pairs.get(l, l) != l for l in body):
            return '\n'.join(pairs.get(l, l) for l in body) + ('' if ends_open else '\n')
    return None


def rewrite(path, pairs):
    src = path.read_text(encoding='utf-8')
    changed = 0

    def repl(m):
        nonlocal changed
        text = ''.join(unescape(p[1:-1]) for p in PART.findall(m.group(0)))
        new = convert(text, pairs)
        if new is None:
            return m.group(0)
        changed += 1
        return '"' + escape(new) + '"'

    out = LITERAL.sub(repl, src)

    # A bare callback name ("endShape") is a line when it stands in a list of
    # lines: a brace list that holds a line with its arguments.
    def bare_in_lines(m):
        nonlocal changed
        group = m.group(0)
        if not re.search(r'"[A-Za-z0-9]+\(', group):
            return group

        def one(b):
            nonlocal changed
            name = b.group(1)
            if pairs.get(name, name) == name + '()':
                changed += 1
                return '"' + name + '()"'
            return b.group(0)

        return re.sub(r'"([A-Za-z0-9]+)"', one, group)

    out = re.sub(r'\{[^{}]*\}', bare_in_lines, out)
    if changed:
        path.write_text(out, encoding='utf-8')
        print(f'{path.relative_to(ROOT)}: {changed} literal(s)')
    return changed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default='build')
    ap.add_argument('sources', nargs='*')
    a = ap.parse_args()
    build = (ROOT / a.build) if not os.path.isabs(a.build) else pathlib.Path(a.build)
    pairs = collect_pairs(build)
    files = [pathlib.Path(s).resolve() for s in a.sources] or sorted(
        p for p in (ROOT / 'Tests').rglob('*') if p.suffix in ('.cpp', '.h') and uses_recorders(p))
    total = sum(rewrite(p, pairs) for p in files if p.name not in RECORDER_SOURCES)
    print(f'{total} literal(s) rewritten from {len(pairs)} known line(s)')


if __name__ == '__main__':
    main()
