#!/usr/bin/env python3
"""Compares two folders written by print_outputs (an old build's and a new one's).

    bench/compare_outputs.py OLD_FOLDER NEW_FOLDER

Prepared pages (every item's kind, place and text), imported rows and certification rows must
be equal byte for byte. The text a PDF reader takes out of a PDF depends on how the writer
groups its glyphs into runs, so PDF texts are compared word by word. Where a text overflows
its box and is clipped, its hidden glyphs lie under those of the next column and the reader
interleaves them in whatever order the runs come: such a page is accepted when it holds the
same characters, give or take one that the reader drops as a duplicate drawn at the same spot
(the reader also marks a hyphen that ends a line as U+FFFE). Exit status 1 on any other
difference.
"""
import os
import sys
from collections import Counter


def characters(text):
    return Counter(c for c in text.replace('\ufffe', '-') if not c.isspace())


def pages(text):
    return text.split('== page ')


def main(old, new):
    names = sorted(set(os.listdir(old)) | set(os.listdir(new)))
    failed = interleaved = 0
    for name in names:
        if name.endswith('.pdf'):
            continue
        a, b = os.path.join(old, name), os.path.join(new, name)
        if not (os.path.exists(a) and os.path.exists(b)):
            print('MISSING', name)
            failed += 1
            continue
        x = open(a, encoding='utf-8').read()
        y = open(b, encoding='utf-8').read()
        if not name.endswith('.pdftext.txt'):
            if x != y:
                print('DIFFERENT', name)
                failed += 1
            continue
        if x.split() == y.split():
            continue
        px, py = pages(x), pages(y)
        if len(px) != len(py):
            print('DIFFERENT PAGE COUNT', name, len(px), len(py))
            failed += 1
            continue
        for i, (p, q) in enumerate(zip(px, py)):
            if p.split() == q.split():
                continue
            extra = characters(p) - characters(q)
            missing = characters(q) - characters(p)
            if sum(extra.values()) + sum(missing.values()) <= 1:
                interleaved += 1
                continue
            print('DIFFERENT', name, 'page', i, dict(extra), dict(missing))
            failed += 1
            break
    print(f'{len(names)} files, {failed} different, {interleaved} pages with the same characters read in another order')
    return 1 if failed else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
