#!/usr/bin/python3
"""Finds words that a man page's source means apart but its renderer joins.

The alternating-font macros (.BR, .RB, .BI, .IB, .IR, .RI) print their
arguments one after another with no blank between them, so that a name and
its punctuation or placeholder touch ('.BR tessel ,'; '.BI fg k'). A macro of
more than two arguments in which two neighbouring arguments are plain words
renders them as one ('.BR x ); the usage text' gives 'x);theusagetext').

    manwords.py PAGE [PAGE ...]     status 1 and a line per join found
"""
import re
import sys

MACROS = {".BR", ".RB", ".BI", ".IB", ".IR", ".RI"}
FONT = re.compile(r"\\f(?:[BIRP]|\(..|\[[^]]*\])")


def arguments(text):
    """The macro's arguments as roff splits them: blanks apart, double quotes
    around an argument with blanks ('""' inside is one quote)."""
    found, word, quoted, k = [], None, False, 0
    while k < len(text):
        c = text[k]
        if quoted:
            if c == '"' and text[k + 1:k + 2] == '"':
                word += '"'
                k += 1
            elif c == '"':
                quoted = False
            else:
                word += c
        elif c in " \t":
            if word is not None:
                found.append(word)
                word = None
        elif c == '"' and word is None:
            word, quoted = "", True
        else:
            word = (word or "") + c
        k += 1
    if word is not None:
        found.append(word)
    return found


def joins(path):
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            macro, _, rest = line.rstrip("\n").partition(" ")
            if macro not in MACROS:
                continue
            words = [FONT.sub("", a) for a in arguments(rest)]
            if len(words) <= 2:
                continue
            for left, right in zip(words, words[1:]):
                if left.isalpha() and right.isalpha():
                    yield f"{path}:{number}: '{left}' and '{right}' render as '{left}{right}'"


def main():
    found = [line for path in sys.argv[1:] for line in joins(path)]
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
