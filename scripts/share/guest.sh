#!/bin/bash
# Inside the guest of share-check.sh, as its first process: two workstations through two
# kernel SMB mounts of the host's Samba share (as mounted by default, then with nolease), then
# through two NFS mounts of a server in the guest; the guest's memory disk first, as the measure
# of what a local disk gives. With TIMING, the operations a user waits for timed on the memory
# disk and the SMB mount A (and on NFS 4.2 with TIMING_NFS).
# Figures go to /out/results.txt (a folder of the host's), the rest to the console.
set -u
mount -t proc proc /proc
mount -t sysfs sys /sys
mkdir -p /dev/pts /dev/shm /out /run
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /mnt   # nothing of the host's own mounts below here
mount -t 9p -o trans=virtio,version=9p2000.L out /out
. /out/guest.env
# The second machine of the two-machine scenario (share-check.sh boots it with bvrole=b) only
# takes its part in that scenario, with results of its own.
ROLE=a
grep -qw 'bvrole=b' /proc/cmdline && ROLE=b
OUT=/out/results.txt
[ "$ROLE" = b ] && OUT=/out/results-b.txt
: >"$OUT"
echo "$ROLE" >"/out/started-$ROLE"   # the host's watch: this guest's kernel is up
say() { echo "$*" | tee -a "$OUT"; }
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
finish() { sync; echo o >/proc/sysrq-trigger 2>/dev/null; poweroff -f; }
trap finish EXIT
export QT_QPA_PLATFORM=offscreen HOME=/tmp LC_ALL=C.UTF-8 TMPDIR=/tmp
say "invitado: $(uname -r), $(nproc) cpu, $(date -u +%FT%TZ)"

modprobe virtio_net
ip link set lo up
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -n "$(ls /sys/class/net | grep -v '^lo$')" ] && break; sleep 0.5; done
dev=$(ls /sys/class/net | grep -v '^lo$' | head -1)
ip link set "$dev" up
ip addr add 10.0.2.15/24 dev "$dev"   # qemu's user-mode network: 10.0.2.2 is the host

# The file a thread of process $1 (its folder in /proc: $2) is opening, when it is in an open.
opening() {
    python3 - "$1" "$2" <<'PY' 2>/dev/null
import os, sys
pid, task = sys.argv[1], sys.argv[2]
call = open(task + "/syscall").read().split()
if call and call[0] in ("2", "257"):   # open, openat
    at = int(call[1 if call[0] == "2" else 2], 16)
    name = b""
    with open("/proc/%s/mem" % pid, "rb", buffering=0) as mem:
        while b"\0" not in name and len(name) < 4096:   # a page at a time: the next may not be there
            mem.seek(at + len(name))
            name += mem.read(4096 - (at + len(name)) % 4096)
    flags = int(call[2 if call[0] == "2" else 3], 16)
    said = [n for n, f in (("O_RDWR", os.O_RDWR), ("O_WRONLY", os.O_WRONLY), ("O_CREAT", os.O_CREAT),
                           ("O_EXCL", os.O_EXCL), ("O_NOFOLLOW", os.O_NOFOLLOW), ("O_DSYNC", os.O_DSYNC)) if flags & f]
    print("    abriendo: %s (%s)" % (name.split(b"\0")[0].decode(errors="replace"), "|".join(said) or "O_RDONLY"))
PY
}
# What the SMB client still waits to hear from the server, and (with $1, a pid passed over)
# every task of this machine waiting in the kernel meanwhile.
kernel_waits() {
    local t
    sed -n '/MIDs/,/^$/p' /proc/fs/cifs/DebugData 2>/dev/null | grep -v '^$' | head -20 | sed 's/^/  /'
    [ -n "${1:-}" ] || return 0
    for t in /proc/[0-9]*; do
        [ "$(awk '{print $3}' "$t/stat" 2>/dev/null)" = D ] || continue
        [ "${t#/proc/}" = "$1" ] && continue
        echo "  en espera: $(cat "$t/comm" 2>/dev/null) ${t#/proc/}"
        sed 's/^/    /' "$t/stack" 2>/dev/null | head -12
    done
}
# A worker still running near its time limit is stuck: where each of its threads waits in the
# kernel goes to the results (once a worker), so that a stop inside the SMB client is told apart
# from a wait of the program's own. With SLOW (seconds), a worker running that long is told the
# same way ("lento"), with every task of the guest waiting in the kernel besides.
watch_workers() {
    local pid age t after=$((${LIMIT:-600} - 30)) said=atascado step=20
    [ "${SLOW:-0}" -gt 0 ] && { after=$SLOW; said=lento; step=2; }
    while sleep "$step"; do
        for pid in $(pgrep -f "^$WORKER " 2>/dev/null); do
            [ -e "/tmp/watched-$pid" ] && continue
            age=$(ps -o etimes= -p "$pid" 2>/dev/null | tr -d ' ')
            [ -n "$age" ] && [ "$age" -ge "$after" ] || continue
            : >"/tmp/watched-$pid"
            {
                echo "$said: $ROLE $(date -u +%T) $(tr '\0' ' ' <"/proc/$pid/cmdline") (${age} s)"
                : >/tmp/opening
                for t in /proc/"$pid"/task/*; do
                    echo "  hilo ${t##*/} en $(cat "$t/wchan" 2>/dev/null):"
                    sed 's/^/    /' "$t/stack" 2>/dev/null | head -12
                    opening "$pid" "$t" | tee -a /tmp/opening
                done
                # Whether a new open of that file is answered, and whether its name is still there.
                f=$(sed -n 's/^    abriendo: \(.*\) ([A-Z_|]*)$/\1/p' /tmp/opening | head -1)
                if [ -n "$f" ]; then
                    echo "  otra apertura: $(timeout 20 python3 -c 'import sys; open(sys.argv[1]).close(); print("abre")' "$f" 2>&1 | tail -1; echo " rc=${PIPESTATUS[0]}")"
                    echo "  en la carpeta: $(ls "$(dirname "$f")" 2>&1 | grep -c "$(basename "$f")")"
                fi
                # What the SMB client still waits to hear and, when slow, whatever else of this
                # machine waits in the kernel (another program in the same folder, the client's
                # own workers).
                kernel_waits "$([ "$said" = lento ] && echo "$pid")"
            } >"/tmp/watched-$pid" 2>&1
            tee -a "$OUT" <"/tmp/watched-$pid"   # whole, not between the lines of a race
        done
    done
}
( watch_workers & )   # not a job of this shell: the scenarios' waits are for their workers only

# Runs the worker bounded in time; its figures go to the results.
# A worker that does not end well says how ("exit=124" for the time limit, 134 an abort, 139 a crash).
w() {
    timeout "${LIMIT:-600}" "$WORKER" "$@" 2>&1 | grep -v '^told='
    local rc=${PIPESTATUS[0]}
    [ "$rc" = 0 ] || echo "exit=$rc"
}
# The lines of files $2.. that begin with $1, without the numbers taken, prefixed with $name.
summary() { local what=$1; shift; grep -h "^$what" "$@" | sed -e 's/ numbers=.*//' -e "s/^/$name:   /" | tee -a "$OUT"
    grep -h -E '^(error|fatal|exit)=' "$@" | sort | uniq -c | head -8 | sed "s/^/$name:   /" | tee -a "$OUT"; }

# The scenarios through two mounts of one folder, A and B ($1 $2), named $3.
scenarios() {
    local a=$1 b=$2 name=$3 n=${RACE_EACH:-10} t0
    say "== $name"
    mkdir -p "$a/raiz" || { say "$name: no se puede escribir en $a"; return; }
    w setup "$a/raiz" | grep -v '^setup=ok' | sed "s/^/$name: /" | tee -a "$OUT"
    # The lock of one mount must refuse the same lock through the other.
    say "$name: un bloqueo de A rechaza el mismo bloqueo por B: $(python3 - "$a/raiz/Filas.dbf" "$b/raiz/Filas.dbf" <<'PY' 2>&1
import fcntl, subprocess, sys
f = open(sys.argv[1], "r+b")
fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 2000000000)
other = ("import fcntl, sys\nf = open(sys.argv[1], 'r+b')\ntry:\n"
         "    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 2000000000)\n    print('NO: B lo tomó también')\n"
         "except OSError as e:\n    print('sí (%s)' % e.strerror)\n")
r = subprocess.run([sys.executable, "-c", other, sys.argv[2]], capture_output=True, text=True)
print((r.stdout + r.stderr).strip())
PY
)"
    t0=$EPOCHREALTIME
    w invoices "$a/raiz" "$n" A1 >"/tmp/inv1" & w invoices "$a/raiz" "$n" A2 >"/tmp/inv2" &
    w invoices "$b/raiz" "$n" B1 >"/tmp/inv3" & w invoices "$b/raiz" "$n" B2 >"/tmp/inv4" &
    wait
    say "$name: carrera de facturas, 4 procesos x $n, $(since "$t0") s"
    summary invoices /tmp/inv?
    t0=$EPOCHREALTIME
    w reports "$a/raiz" "$n" 1 >/tmp/rep1 & w reports "$a/raiz" "$n" 2 >/tmp/rep2 &
    w reports "$b/raiz" "$n" 3 >/tmp/rep3 & w reports "$b/raiz" "$n" 4 >/tmp/rep4 &
    wait
    say "$name: carrera de partes, 4 procesos x $n, $(since "$t0") s"
    summary reports /tmp/rep?
    t0=$EPOCHREALTIME
    w rows "$a/raiz" "$n" A >/tmp/rowA & w rows "$b/raiz" "$n" B >/tmp/rowB &
    wait
    summary rows /tmp/rowA /tmp/rowB
    say "$name: filas añadidas y editadas, 2 puestos x $n, $(since "$t0") s"
    say "$name: visto por A:"; w count "$a/raiz" | sed "s/^/$name:   /" | tee -a "$OUT"
    say "$name: visto por B:"; w count "$b/raiz" | sed "s/^/$name:   /" | tee -a "$OUT"
    t0=$EPOCHREALTIME
    w certs "$a/raiz" "$n" A1 >/tmp/cer1 & w certs "$a/raiz" "$n" A2 >/tmp/cer2 &
    w certs "$b/raiz" "$n" B1 >/tmp/cer3 & w certs "$b/raiz" "$n" B2 >/tmp/cer4 &
    wait
    say "$name: certificaciones a la vez, 4 procesos x $n, $(since "$t0") s"
    summary certs /tmp/cer?
    w certcount "$a/raiz" | sed "s/^/$name:   /" | tee -a "$OUT"
    w killrounds "$a/raiz" "$b/raiz" "$ROUNDS" | grep -E '^kill (rounds|span)|whole=0|^b_error|^fatal' | sed "s/^/$name: /" | tee -a "$OUT"
    # The same with the killed program's journal handle kept open on the server (a close that
    # never reached it): only a file server can keep one.
    [ "$a" != /srv/local ] && w keptrounds "$a/raiz" "$b/raiz" "$ROUNDS" | grep -E '^kill rounds|whole=0|^b_error|^fatal' | sed "s/^/$name (con el diario retenido en el servidor): /" | tee -a "$OUT"
    w lockwait "$a/raiz" "$b/raiz" | sed "s/^/$name: /" | tee -a "$OUT"
}

# The timing of what a user waits for (core_share_operations_bench) with the root's copies in
# folder $1, named $2 (its figures go to /out/timing-$2.json), in the engine's mode $3 (the
# benchmark's filter: network:0 on a local disk, network:1 on a share, as the engine finds it
# there by itself). Only when the check was asked for it (TIMING).
timing() {
    [ "${TIMING:-0}" = 0 ] && return
    local t0=$EPOCHREALTIME rc
    mkdir -p "$1" || { say "tiempos $2: no se puede escribir en $1"; return; }
    BV_BENCH_DATA=$BENCH_DATA BV_BENCH_SCALE=$BENCH_SCALE BV_BENCH_COPY=$1 \
        timeout "$BENCH_LIMIT" "$BENCH" --benchmark_filter="$3" \
        --benchmark_out="/out/timing-$2.json" --benchmark_out_format=json >"/tmp/timing-$2.txt" 2>&1
    rc=$?
    grep -E '^BM_' "/tmp/timing-$2.txt" | sed "s/^/tiempos $2: /" | tee -a "$OUT"
    say "tiempos $2: $(since "$t0") s en total$([ "$rc" = 0 ] || echo ", exit=$rc")"
}
[ "${TIMING:-0}" = only ] && scenarios() { :; }

# ---- two machines: this guest and a second one (share-check.sh's bvrole=b), each its own kernel
# and SMB session, issuing certifications and taking invoice numbers at once on one share, as
# mounted by default and with nolease. Machine A makes the tables; each waits for the other at
# files of the host's /out (up to ten minutes), then both run; A counts what they left.
# Runs a mount or unmount of the share; one still waiting after a minute says where the tasks
# of this machine wait in the kernel ("montaje atascado"), and is waited for all the same.
mounting() {
    "$@" &
    local pid=$! i=0
    while kill -0 "$pid" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" = 120 ] && { echo "montaje atascado: $ROLE $(date -u +%T) $*"; kernel_waits 0; } 2>&1 | tee -a "$OUT"
        sleep 0.5
    done
    wait "$pid"
}
waitfile() { local i=0; while [ ! -e "$1" ]; do i=$((i + 1)); [ "$i" -gt 1200 ] && return 1; sleep 0.5; done; }
two_machines() {
    [ "${TWO_MACHINES:-0}" = 1 ] || return 0
    local opts="port=$PORT,vers=3.1.1,username=root,password=$PASSWORD,uid=0,gid=0,file_mode=0666,dir_mode=0777${SMB_OPTS:-}"
    local n=${RACE_EACH:-10} pass extra dir name t0 me=$ROLE other
    other=$([ "$ROLE" = a ] && echo b || echo a)
    modprobe cifs
    mkdir -p /mnt/dos
    for pass in ${TWO_KINDS:-leases nolease}; do
        extra=; [ "$pass" = nolease ] && extra=,nolease
        name="dos máquinas SMB (${pass})"
        if ! mounting mount -t cifs //10.0.2.2/datos /mnt/dos -o "$opts,cache=strict$extra"; then
            say "$name: no se pudo montar //10.0.2.2/datos"; touch "/out/two-failed-$me-$pass"; continue
        fi
        for round in $(seq "${RACE_ROUNDS:-1}"); do
            # Each round its own folder and its own meeting files; a second round and on says so.
            local r=$pass tag=
            [ "$round" -gt 1 ] && { r=$pass-$round; tag=" (ronda $round)"; }
            dir=/mnt/dos/dos-$r
            if [ "$ROLE" = a ]; then
                w setup "$dir/raiz" | grep -v '^setup=ok' | sed "s/^/$name: /" | tee -a "$OUT"
                touch "/out/two-setup-$r"
            else
                waitfile "/out/two-setup-$r" || { say "$name: la máquina A no preparó las tablas"; break; }
            fi
            touch "/out/two-ready-$me-$r"
            waitfile "/out/two-ready-$other-$r" || { say "$name: la otra máquina no llegó"; break; }
            t0=$EPOCHREALTIME
            w certs "$dir/raiz" "$n" "${me}1" >/tmp/two1 & w certs "$dir/raiz" "$n" "${me}2" >/tmp/two2 &
            w invoices "$dir/raiz" "$n" "${me}F" >/tmp/two3 &
            wait
            say "$name, máquina $me$tag: 2 procesos de certificaciones x $n y 1 de facturas x $n, $(since "$t0") s"
            summary certs /tmp/two1 /tmp/two2
            summary invoices /tmp/two3
            touch "/out/two-done-$me-$r"
            if [ "$ROLE" = a ]; then
                waitfile "/out/two-done-b-$r" || say "$name: la máquina B no terminó"
                w certcount "$dir/raiz" | sed "s/^/$name$tag:   /" | tee -a "$OUT"
                w count "$dir/raiz" | grep Facturas | sed "s/^/$name$tag:   /" | tee -a "$OUT"
            fi
        done
        # Lazily: a worker the time limit ended inside the SMB client may keep the mount busy
        # for good, and the rest of the check must go on.
        mounting umount -l /mnt/dos
    done
}
two_machines
[ "$ROLE" = b ] && { say "fin $(date -u +%FT%TZ)"; exit 0; }

# ---- local baseline: the guest's memory disk, "two mounts" being one folder.
mkdir -p /srv/local
[ -z "${PROBE:-}" ] && scenarios /srv/local /srv/local "disco en memoria del invitado"
timing /srv/timing local network:0

# ---- SMB: two sessions of the kernel's client, cache=strict and cache=none; first as the client
# mounts by default (with leases: while one allows it, the client keeps the locks of a handle,
# which two programs on one mount share, to itself), then with nolease.
modprobe cifs
mkdir -p /mnt/smb-a /mnt/smb-b
opts="port=$PORT,vers=3.1.1,username=root,password=$PASSWORD,nosharesock,uid=0,gid=0,file_mode=0666,dir_mode=0777${SMB_OPTS:-}"
for extra in "" ",nolease"; do
    if mount -t cifs //10.0.2.2/datos /mnt/smb-a -o "$opts,cache=strict$extra" &&
       mount -t cifs //10.0.2.2/datos /mnt/smb-b -o "$opts,cache=none$extra"; then
        grep cifs /proc/mounts | sed 's/password=[^,]*/password=*/' | tee -a "$OUT"
        if [ -n "${PROBE:-}" ]; then
            A=/mnt/smb-a B=/mnt/smb-b . "$PROBE"
            say "fin $(date -u +%FT%TZ)"
            exit 0
        fi
        sub=${extra:+/${extra#,}}   # each pass its own folder
        scenarios "/mnt/smb-a$sub" "/mnt/smb-b$sub" "SMB (A cache=strict, B cache=none${extra:+, ${extra#,}})"
        [ -z "$extra" ] && timing /mnt/smb-a/timing smb network:1
        umount /mnt/smb-a /mnt/smb-b
    else
        say "SMB${extra:+ ${extra#,}}: no se pudo montar //10.0.2.2/datos"
    fi
done

# ---- NFS: a kernel server in the guest over a memory disk, two mounts each time.
modprobe nfsd
mkdir -p /srv/nfs /var/lib/nfs/v4recovery /var/lib/nfs/sm /var/lib/nfs/sm.bak /run/rpcbind
mount -t tmpfs tmpfs /srv/nfs
chmod 777 /srv/nfs
mount -t nfsd nfsd /proc/fs/nfsd
# The export is the root of NFS 4's name space: the guest's own root (an overlay) cannot be exported.
echo "/srv/nfs 127.0.0.1(rw,sync,no_subtree_check,no_root_squash,fsid=0)" >/etc/exports
rpcbind -w
rpc.statd --no-notify
exportfs -ra
rpc.mountd
rpc.nfsd 4
sleep 2
for v in 4.2 3; do
    mkdir -p /mnt/nfs-a /mnt/nfs-b
    src=127.0.0.1:/srv/nfs
    [ "$v" = 3 ] || src=127.0.0.1:/
    if mount -t nfs -o vers=$v,nosharecache $src /mnt/nfs-a &&
       mount -t nfs -o vers=$v,nosharecache $src /mnt/nfs-b; then
        mkdir -p /mnt/nfs-a/v$v
        grep ' nfs' /proc/mounts | tee -a "$OUT"
        scenarios /mnt/nfs-a/v$v /mnt/nfs-b/v$v "NFS $v"
        [ "$v" = 4.2 ] && [ "${TIMING_NFS:-0}" = 1 ] && timing /mnt/nfs-a/v$v/timing nfs4.2 network:1
        umount /mnt/nfs-a /mnt/nfs-b
    else
        say "NFS $v: no se pudo montar"
    fi
done
say "fin $(date -u +%FT%TZ)"
