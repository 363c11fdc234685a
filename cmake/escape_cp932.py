#!/usr/bin/env python3
"""Copies a UTF-8 C++ source, writing every non-ASCII character of its string and character
literals as the octal escapes of its code page 932 bytes. For compilers without a CP932
execution character set (clang); the bytes come out as -fexec-charset=CP932 would make them."""
import re
import sys

LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"' + r"|'(?:[^'\\\n]|\\.)*'")


def escape(match):
    # Three-digit octal escapes end by themselves, whatever character follows.
    return "".join(c if ord(c) < 0x80 else "".join("\\%03o" % b for b in c.encode("cp932"))
                   for c in match.group(0))


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    out = []
    for line in text.splitlines(keepends=True):
        code, sep, comment = line.partition("//")
        # A "//" inside a literal is not a comment: only split where no literal is open.
        if code.count('"') % 2:
            code, sep, comment = line, "", ""
        out.append(LITERAL.sub(escape, code) + sep + comment)
    with open(target, "w", encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
