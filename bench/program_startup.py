#!/usr/bin/env python3
"""The real program started as a user starts it, a whole process each time: the time from
exec to main() (loading the program and its libraries), from exec until the main window has
been painted the first time (shown) and from main() until then (the program's own start, without
the loading), from exec until the program has ended (the smoke timer closes the main window at
once), and the process's peak memory. Medians (min-max) of
--runs processes per root, with the load average seen while they ran. The roots take turns
(one process on each, then again), so that a machine whose load moves meanwhile weighs on every
root alike and the roots compare fairly; --one-after-another runs each root's processes in a
block instead.

    python3 bench/program_startup.py --program build/bin/Bravonetta \
        --root /tmp/bv-bench/empty/ --root /tmp/bv-bench/ten-years-x1/

The data roots are the ones core_startup_bench makes (run it once first). Time the program as
the run script leaves it (its debug information kept apart): `objcopy --strip-debug` a copy of
a RelWithDebInfo build, or pass --strip to have this script do it in a temporary folder.
main() is seen through a small library preloaded into the program, built here with the
system's C compiler; it notes the monotonic clock when the C library calls main. The shown
time is noted by the program itself on the descriptor named in BV_SHOWN_HOOK_FD.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HOOK = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
typedef int (*main_t)(int, char **, char **);
static main_t real_main;
static int noted_main(int argc, char **argv, char **envp)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char *fd = getenv("BV_MAIN_HOOK_FD");
    if (fd) {
        char line[64];
        int n = snprintf(line, sizeof line, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
        if (write(atoi(fd), line, (size_t)n) < 0) {}
    }
    unsetenv("LD_PRELOAD");
    return real_main(argc, argv, envp);
}
int __libc_start_main(main_t main, int argc, char **argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void *stack_end)
{
    typeof(&__libc_start_main) real = (typeof(&__libc_start_main))dlsym(RTLD_NEXT, "__libc_start_main");
    real_main = main;
    return real(noted_main, argc, argv, init, fini, rtld_fini, stack_end);
}
"""


def build_hook(folder):
    src = os.path.join(folder, "main_hook.c")
    lib = os.path.join(folder, "main_hook.so")
    with open(src, "w") as f:
        f.write(HOOK)
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", lib, src, "-ldl"], check=True)
    return lib


def run_once(program, root, hook):
    r, w = os.pipe()
    env = dict(os.environ)
    env.update({"BV_DATA_ROOT": root, "BV_QUIT_AFTER_MS": "1", "QT_QPA_PLATFORM": env.get("QT_QPA_PLATFORM", "offscreen"),
                "LD_PRELOAD": hook, "BV_MAIN_HOOK_FD": str(w), "BV_SHOWN_HOOK_FD": str(w)})
    t0 = time.monotonic_ns()
    p = subprocess.Popen([program], env=env, pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    _, status, usage = os.wait4(p.pid, 0)
    t1 = time.monotonic_ns()
    noted = b""
    while chunk := os.read(r, 256):
        noted += chunk
    os.close(r)
    if status != 0:
        raise SystemExit(f"{program} ended with status {status} on {root}")
    lines = noted.decode().split()
    if len(lines) != 2:
        raise SystemExit(f"{program} did not note both main() and the shown main window on {root}: {lines}")
    main_ns, shown_ns = (int(x) for x in lines)
    return (main_ns - t0) / 1e6, (shown_ns - t0) / 1e6, (t1 - t0) / 1e6, usage.ru_maxrss / 1024.0


def fmt(values, unit):
    return f"{statistics.median(values):7.1f} {unit} ({min(values):.1f}-{max(values):.1f})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "Bravonetta"))
    ap.add_argument("--root", action="append", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--strip", action="store_true", help="time a copy of the program without its debug information")
    ap.add_argument("--one-after-another", action="store_true", help="each root's processes in a block, not in turns")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        hook = build_hook(folder)
        program = args.program
        if args.strip:
            program = os.path.join(folder, os.path.basename(args.program))
            subprocess.run(["objcopy", "--strip-debug", args.program, program], check=True)
        for root in args.root:
            run_once(program, root, hook)   # the first start on each root fills the page cache
        runs = {root: [] for root in args.root}
        loads = {root: [] for root in args.root}

        def run(root):
            loads[root].append(os.getloadavg()[0])
            runs[root].append(run_once(program, root, hook))

        if args.one_after_another:
            for root in args.root:
                for _ in range(args.runs):
                    run(root)
        else:
            for _ in range(args.runs):
                for root in args.root:
                    run(root)
        for root in args.root:
            r = runs[root]
            print(f"{root}  (load average {min(loads[root]):.1f}-{max(loads[root]):.1f})")
            print(f"  to main():         {fmt([x[0] for x in r], 'ms')}"
                  f"\n  to shown:          {fmt([x[1] for x in r], 'ms')}"
                  f"\n  main() to shown:   {fmt([x[1] - x[0] for x in r], 'ms')}"
                  f"\n  to end:            {fmt([x[2] for x in r], 'ms')}"
                  f"\n  peak memory:       {fmt([x[3] for x in r], 'MiB')}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
