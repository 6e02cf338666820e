#!/usr/bin/env python3
"""Splits a fuzzer input into NAME.dbf and NAME.fpt for tests/xbase/corpus/."""
import struct, sys
data = open(sys.argv[1], 'rb').read()
name = sys.argv[2]
n = struct.unpack('<I', data[:4])[0] if len(data) >= 4 else 0
body = data[4:]
n = min(n, len(body))
open(name + '.dbf', 'wb').write(body[:n])
open(name + '.fpt', 'wb').write(body[n:])
