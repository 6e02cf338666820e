#!/usr/bin/env python3
"""The operations' times of share-check.sh side by side, from the benchmark's JSON files:

    timing.py HOST.json GUEST_LOCAL.json GUEST_SHARE.json [NAME=OTHER_SHARE.json ...]

Under emulation the guest's times are inflated, network and processor alike; what carries over
is the ratio share/local, so the estimate of a workstation's wait on the share is that ratio
times the time on the host's own disk (the host's network:0). The host's network:1 row gives
the other estimate: its time plus its calls at a round trip of half a millisecond."""
import json
import sys

OPS = [("Start", "arranque", 3000), ("SaveWorkReport", "parte guardado", 1000),
       ("IssueInvoice", "factura emitida", 1000), ("IssueCertification", "certificación emitida", 1000)]
MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(path):
    try:
        with open(path) as f:
            rows = json.load(f)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return {}
    out = {}
    for r in rows:
        if r.get("error_occurred"):
            continue
        # "BM_Start/network:1/iterations:5": the operation and the mode name it.
        out["/".join(r["name"].split("/")[:2])] = r
    return out


def ms(rows, op, network):
    r = rows.get("BM_%s/network:%d" % (op, network))
    return None if r is None else r["real_time"] * MS[r.get("time_unit", "ns")]


def counter(rows, op, network, name):
    r = rows.get("BM_%s/network:%d" % (op, network))
    return None if r is None else r.get(name)


def cell(v, fmt="%9.1f"):
    if v is None:
        return "%*s" % (len(fmt % 0), "-")
    return fmt % v


def main(argv):
    host, local = load(argv[1]), load(argv[2])
    shares = [("SMB", load(argv[3]))]
    for extra in argv[4:]:
        name, _, path = extra.partition("=")
        shares.append((name, load(path)))
    shares = [(n, rows) for n, rows in shares if rows]
    print("ms por operación; invitado emulado, anfitrión con su disco; estimación = "
          "anfitrión local x (recurso/local en el invitado)")
    for name, rows in shares:
        print("-- %s" % name)
        print("%-22s %9s %9s %7s %7s %9s %9s %9s %7s" % ("operación", "inv.local", "inv.recur", "ratio",
                                                          "llamadas", "anf.local", "estimado", "anf.0,5ms", "meta"))
        for op, label, goal in OPS:
            gl, gs, hl = ms(local, op, 0), ms(rows, op, 1), ms(host, op, 0)
            ratio = gs / gl if gl and gs is not None else None
            est = hl * ratio if hl is not None and ratio is not None else None
            calls = counter(rows, op, 1, "calls")
            host_rtt = counter(host, op, 1, "share_ms_at_0.5ms")
            verdict = "-" if est is None else ("sí" if est <= goal and (host_rtt is None or host_rtt <= goal) else "NO")
            print("%-22s %s %s %s %s %s %s %s %4s s %s" % (label, cell(gl), cell(gs), cell(ratio, "%7.2f"),
                                                        cell(calls, "%8.0f"), cell(hl), cell(est), cell(host_rtt),
                                                        goal // 1000, verdict))
    return 0 if shares and local and host else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
