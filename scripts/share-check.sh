#!/usr/bin/env bash
# Several workstations on a real file share, checked from outside with the program's own engine:
#
#     scripts/share-check.sh BUILD_DIR [ROUNDS]
#
# ROUNDS: kills of the multi-table write (5); BV_SHARE_EACH: invoices, reports and rows each
# process takes in a race (10); BV_SHARE_LIMIT: seconds one worker may run (600);
# BV_SHARE_TIMEOUT: seconds the whole guest may run (5400); BV_SHARE_CPUS, BV_SHARE_MEM: the
# guest's size (4, 4096 MiB).
# BV_SHARE_TIMING: 1 adds the timing of what a user waits for (the start, a work report saved,
# an invoice issued, a certification issued: BUILD_DIR's core_share_operations_bench) on the
# guest's memory disk and on the cache=strict SMB mount; "only" runs that alone, without the
# workstation scenarios; 0 or unset leaves it out. BV_SHARE_BENCH_SCALE: the size of the root
# it runs on (1 by default, the ten-year firm itself: under software emulation about a minute
# on the memory disk and three on SMB, after a minute and a half making its root and timing it
# on the host; 0.1 takes half a minute and two and a half, with much the same ratios, as the
# start and the saves hardly grow with the data). BV_SHARE_TIMING_NFS=1 times NFS 4.2 as well
# (its server runs in the emulated guest too, which makes it slow: ten minutes at 0.1).
# BV_SHARE_PROBE=FILE: instead of the scenarios, the guest runs the shell script FILE (a path
# of the host's) once both SMB mounts are up, with $A and $B the two mounts, $WORKER, $OUT
# (the results) and strace at hand: to look into one scenario closely. BV_SHARE_SMB_LOG: the
# file server's log level (1), written to the work folder's samba/smbd.out; "1 locking:5" shows
# the lease breaks and how long each workstation took to answer. BV_SHARE_SMB_OPTS: more options
# for every SMB mount of the guests (",closetimeo=0", say: with the comma). BV_SHARE_SLOW=N: a
# worker still running after N seconds is written to the results ("lento": where its threads and
# every other waiting task of its guest wait in the kernel, what the SMB client still waits for)
# with what the file server holds at that moment; BV_SHARE_TWO_ROUNDS: how many times the
# two-machine race runs in each mount kind (1), each time in a folder of its own;
# BV_SHARE_TWO_KINDS: the mount kinds it runs in ("leases nolease").
#
# Samba on 127.0.0.1 serves a folder; a Debian guest kernel (qemu, software emulation where the
# host offers no KVM, or where KVM does not bring the guest up within a minute) mounts it twice
# with the kernel's SMB client (two sessions, nosharesock; one mount cache=strict, the other
# cache=none), as two workstations, and runs through both mounts: the numbering race (two
# processes per mount taking invoice and work-report numbers), two workstations appending and
# editing one table, certifications issued from both mounts at once (each one operation over two
# folders), the kill of a multi-table write while the other workstation writes (a round is whole
# when the stock adds up and no journal is left), and the lock wait with its message; once as
# the client mounts by default (with leases) and once with nolease. Before all that, two
# machines: a second, smaller guest (its own kernel and SMB session) issues certifications and
# takes invoice numbers on the share at the same time as the first, both mount kinds
# (BV_SHARE_TWO=0 leaves it out; BV_SHARE_MEM_B its memory, 2048 MiB). Then the same over NFS 4.2 and
# NFS 3 (a kernel NFS server and two mounts inside the guest); the same scenarios on the guest's
# memory disk first give the local figures to compare with. The guest boots on the host's own
# root (virtio-9p, read-only, under a memory overlay), so BUILD_DIR's bv_share_worker runs
# there as built; it reaches the Samba server at the address of qemu's own user-mode gateway,
# which qemu forwards to the host's 127.0.0.1.
#
# The timing prepares the benchmark's root on the host first (the guest only copies it, once
# into its memory disk, once onto each share) and times the same operations on the host's own
# disk. Emulation inflates the guest's times, so what the check reports is the ratio share/local
# in the guest, and that ratio times the host's local time as the estimate of a workstation's
# wait on the share, next to the goals (a start within 3 s, each save within 1 s).
#
# Slow (several minutes under emulation), so not part of the test command. It installs what it
# needs. The figures go to standard output and to the work folder it names at the end.
set -euo pipefail

BUILD=$(realpath "${1:?uso: scripts/share-check.sh BUILD_DIR [ROUNDS]}")
ROUNDS=${2:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
WORKER="$BUILD/tests/bv_share_worker"
[[ -x "$WORKER" ]] || { echo "falta $WORKER: cmake --build $BUILD --target bv_share_worker" >&2; exit 2; }
TIMING=${BV_SHARE_TIMING:-0}
TWO=${BV_SHARE_TWO:-1}
BENCH="$BUILD/bench/core_share_operations_bench"
BENCH_SCALE=${BV_SHARE_BENCH_SCALE:-1}
if [[ "$TIMING" != 0 && ! -x "$BENCH" ]]; then
    echo "falta $BENCH: cmake --build $BUILD --target core_share_operations_bench" >&2; exit 2
fi

# What the check needs, installed here and not by the project's set-up (it is not the default path).
need=()
for p in qemu-system-x86 linux-image-amd64 samba cifs-utils nfs-kernel-server busybox-static cpio; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if ((${#need[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
KVER=$(ls /lib/modules | grep -E 'amd64$' | sort -V | tail -1)
KERNEL=/boot/vmlinuz-$KVER
[[ -r "$KERNEL" ]] || { echo "no hay núcleo Debian en /boot" >&2; exit 2; }

WORK=$(mktemp -d /tmp/share-check.XXXXXX)
mkdir -p "$WORK/share" "$WORK/out" "$WORK/samba"/{private,lock,state,cache,pid}
chmod 777 "$WORK/share"
PORT=${BV_SHARE_PORT:-4450}
PASSWORD=bv-share-check

# ---- the timing's root, made here, and the same operations on the host's own disk.
if [[ "$TIMING" != 0 ]]; then
    echo "== tiempos en el disco del anfitrión (escala $BENCH_SCALE)"
    mkdir -p "$WORK/bench-copies"
    BV_BENCH_DATA="$WORK/bench-data" BV_BENCH_SCALE=$BENCH_SCALE BV_BENCH_COPY="$WORK/bench-copies" \
        QT_QPA_PLATFORM=offscreen "$BENCH" --benchmark_out="$WORK/out/timing-host.json" \
        --benchmark_out_format=json 2>"$WORK/out/timing-host.err" | grep -E '^BM_' || true
fi

# ---- the file server: Samba on 127.0.0.1 only.
cat >"$WORK/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $PORT
  disable netbios = yes
  server min protocol = SMB3
  private dir = $WORK/samba/private
  lock directory = $WORK/samba/lock
  state directory = $WORK/samba/state
  cache directory = $WORK/samba/cache
  pid directory = $WORK/samba/pid
  ncalrpc dir = $WORK/samba/ncalrpc
  log file = $WORK/samba/log.%m
  log level = ${BV_SHARE_SMB_LOG:-1}
  load printers = no
  printing = bsd
  printcap name = /dev/null
  passdb backend = tdbsam:$WORK/samba/private/passdb.tdb
[datos]
  path = $WORK/share
  read only = no
  force user = root
EOF
printf '%s\n%s\n' "$PASSWORD" "$PASSWORD" | smbpasswd -c "$WORK/smb.conf" -s -a root >/dev/null
smbd -s "$WORK/smb.conf" --foreground --no-process-group --debug-stdout >"$WORK/samba/smbd.out" 2>&1 &
SMBD=$!
QEMU=
QEMU_B=
cleanup() {
    [[ -n "$QEMU" ]] && kill "$QEMU" 2>/dev/null || true
    [[ -n "$QEMU_B" ]] && kill "$QEMU_B" 2>/dev/null || true
    kill "$SMBD" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/$PORT) 2>/dev/null && break
    sleep 0.2
done

# ---- the guest's first root: busybox and the modules that reach the host's root.
INITRD="$WORK/initramfs"
mkdir -p "$INITRD"/{bin,m,proc,sys,dev,lower,upper,newroot}
cp /bin/busybox "$INITRD/bin/busybox"
M=/lib/modules/$KVER
order=()
add_module() {   # the module and what it needs, needed ones first, each once
    local rel deps d
    rel=$(grep -E "(^|/)$1\.ko(\.[a-z]+)?:" "$M/modules.dep" | head -1 | cut -d: -f1) || true
    [[ -z "$rel" ]] && return 0   # built in
    deps=$(grep -E "^$rel:" "$M/modules.dep" | cut -d: -f2)
    for d in $(echo "$deps" | tr ' ' '\n' | tac); do
        d=$(basename "$d"); d=${d%%.ko*}
        add_module "$d"
    done
    [[ " ${order[*]-} " == *" $(basename "$rel") "* ]] && return 0
    cp "$M/$rel" "$INITRD/m/"
    order+=("$(basename "$rel")")
}
for mod in virtio_pci 9pnet_virtio 9p overlay; do add_module "$mod"; done
printf '%s\n' "${order[@]}" >"$INITRD/modules"
cp "$HERE/share/init" "$INITRD/init"
cp "$HERE/share/guest.sh" "$INITRD/guest.sh"   # a copy: the tree may change while the guest runs
chmod +x "$INITRD/init"
(cd "$INITRD" && find . | cpio -o -H newc --quiet | gzip -1) >"$WORK/initrd.gz"

# What the guest runs, and with what.
cat >"$WORK/out/guest.env" <<EOF
WORKER=$WORKER
PORT=$PORT
PASSWORD=$PASSWORD
ROUNDS=$ROUNDS
RACE_EACH=${BV_SHARE_EACH:-10}
LIMIT=${BV_SHARE_LIMIT:-600}
SMB_OPTS=${BV_SHARE_SMB_OPTS:-}
TIMING=$TIMING
TIMING_NFS=${BV_SHARE_TIMING_NFS:-0}
BENCH=$BENCH
BENCH_DATA=$WORK/bench-data
BENCH_SCALE=$BENCH_SCALE
BENCH_LIMIT=$((3 * ${BV_SHARE_LIMIT:-600}))
PROBE=${BV_SHARE_PROBE:+$(realpath "$BV_SHARE_PROBE")}
TWO_MACHINES=$TWO
SLOW=${BV_SHARE_SLOW:-0}
RACE_ROUNDS=${BV_SHARE_TWO_ROUNDS:-1}
TWO_KINDS="${BV_SHARE_TWO_KINDS:-leases nolease}"
EOF

# ---- the guests: KVM where it runs, else software emulation. A second, smaller guest is the
# second machine of the two-machine scenario (BV_SHARE_TWO=0 leaves it out).
# A guest started under KVM that has not come up within a minute (a /dev/kvm that exists but
# cannot run it hangs at "Probing EDD") is started again under emulation, and so is the next.
accel=tcg
[[ -w /dev/kvm ]] && accel=kvm
declare -A GUEST=()
start_guest() {   # role accel cpus mem
    rm -f "$WORK/out/started-$1"
    qemu-system-x86_64 -machine q35,accel=$2 -cpu max -smp "$3" -m "$4" \
        -nographic -no-reboot -kernel "$KERNEL" -initrd "$WORK/initrd.gz" \
        -append "console=ttyS0 quiet panic=-1 bvrole=$1" \
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
        -virtfs local,path="$WORK/out",mount_tag=out,security_model=none \
        -netdev user,id=n0 -device virtio-net-pci,netdev=n0 \
        >"$WORK/console-$1.log" 2>&1 &
    GUEST[$1]=$!
}
# Starts guest $1 and, under KVM, waits for its kernel to come up; under emulation from then on
# when it does not.
boot_guest() {   # role cpus mem
    start_guest "$1" "$accel" "$2" "$3"
    [[ "$accel" == kvm ]] || return 0
    local waited=0
    while [[ ! -e "$WORK/out/started-$1" ]] && kill -0 "${GUEST[$1]}" 2>/dev/null && ((waited < 60)); do
        sleep 1; waited=$((waited + 1))
    done
    [[ -e "$WORK/out/started-$1" ]] && return 0
    echo "== el invitado $1 no arrancó con KVM en ${waited} s: se sigue con emulación"
    kill "${GUEST[$1]}" 2>/dev/null || true
    wait "${GUEST[$1]}" 2>/dev/null || true
    accel=tcg
    start_guest "$1" "$accel" "$2" "$3"
}
rm -f "$WORK"/out/two-*
echo "== arrancando el invitado ($accel, núcleo $KVER); trabajo en $WORK"
boot_guest a "${BV_SHARE_CPUS:-4}" "${BV_SHARE_MEM:-4096}"
QEMU=${GUEST[a]}
if [[ "$TWO" == 1 ]]; then
    echo "== arrancando la segunda máquina ($accel)"
    boot_guest b 2 "${BV_SHARE_MEM_B:-2048}"
    QEMU_B=${GUEST[b]}
fi
deadline=$((SECONDS + ${BV_SHARE_TIMEOUT:-5400}))
seen_stuck=0
while kill -0 "$QEMU" 2>/dev/null || { [[ -n "$QEMU_B" ]] && kill -0 "$QEMU_B" 2>/dev/null; }; do
    # A worker a guest found stuck: what the file server holds for whom, while it is stuck.
    stuck=$(cat "$WORK"/out/results*.txt 2>/dev/null | grep -c -E '^(atascado|lento):' || true)
    if ((stuck > seen_stuck)); then
        seen_stuck=$stuck
        { echo "== $(date -u +%FT%TZ), $stuck trabajador(es) atascado(s) o lento(s)"; smbstatus -s "$WORK/smb.conf" -L -B 2>&1; } \
            >>"$WORK/out/servidor-atascado.txt"
    fi
    if ((SECONDS > deadline)); then
        echo "== el invitado no terminó a tiempo" >&2
        kill "$QEMU" ${QEMU_B:+"$QEMU_B"} 2>/dev/null || true
        break
    fi
    sleep 5
done
wait "$QEMU" 2>/dev/null || true
QEMU=
[[ -n "$QEMU_B" ]] && { wait "$QEMU_B" 2>/dev/null || true; QEMU_B=; }
echo "== lo que dijo el invitado"
if [[ -s "$WORK/out/results.txt" ]]; then
    cat "$WORK/out/results.txt"
    if [[ "$TWO" == 1 ]]; then
        echo "== lo que dijo la segunda máquina"
        cat "$WORK/out/results-b.txt" 2>/dev/null || echo "(sin resultados: consola en $WORK/console-b.log)"
    fi
else
    echo "(sin resultados: consola en $WORK/console-a.log)"
    tail -40 "$WORK/console-a.log"
    exit 1
fi
if [[ "$TIMING" != 0 ]]; then
    rm -rf "$WORK/bench-data" "$WORK/bench-copies"   # inputs only, and large at full scale
    echo "== tiempos: recurso frente a disco local (escala $BENCH_SCALE)"
    python3 "$HERE/share/timing.py" "$WORK/out/timing-host.json" "$WORK/out/timing-local.json" \
        "$WORK/out/timing-smb.json" "NFS 4.2=$WORK/out/timing-nfs4.2.json" | tee "$WORK/out/timing.txt" || true
fi
[[ -s "$WORK/out/servidor-atascado.txt" ]] && { echo "== lo que tenía el servidor con un trabajador atascado"; cat "$WORK/out/servidor-atascado.txt"; }
echo "== trabajo en $WORK (consolas: console-a.log, console-b.log; resultados: out/results.txt, out/results-b.txt)"
