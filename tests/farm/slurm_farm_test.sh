#!/usr/bin/env bash
# A farm render on a real single-node Slurm, compared file by file with one
# local render: a 4K scene of all six effect types with edge interaction
# (tests/host/scenes/all-effects.xml at 3840x2160, 240 frames), 8 chunks of 30
# frames with 2 CPUs each, the scout before them and the assembly after.
# One chunk fails at first and is resubmitted alone.
#   tests/farm/slurm_farm_test.sh BUILD_DIR
# Needs root (the daemons), slurm-wlm and munge (scripts/ensure-deps.sh).
# munged, slurmctld and slurmd run with every file in one temporary folder
# and are stopped by their pids at the end, whatever happens.
set -euo pipefail
build=$(cd "${1:?usage: slurm_farm_test.sh BUILD_DIR}" && pwd)
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
motes=$build/motes
[[ $(id -u) -eq 0 ]] || { echo "slurm_farm_test: needs root to start munged, slurmctld and slurmd" >&2; exit 1; }
for p in munged slurmctld slurmd sbatch squeue sinfo; do
  command -v "$p" >/dev/null || [[ -x /usr/sbin/$p ]] ||
    { echo "slurm_farm_test: $p is missing (scripts/ensure-deps.sh installs slurm-wlm and munge)" >&2; exit 1; }
done

T=$(mktemp -d /tmp/motes-slurm.XXXXXX)
chmod 755 "$T"
# The daemons' pids, read from their pid files once each has started.
pids=()
remember() {
  for _ in $(seq 100); do [[ -s $1 ]] && break; sleep 0.05; done
  [[ -s $1 ]] && pids+=("$(cat "$1")")
}
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Each daemon has ended before its folder goes.
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  if [[ ${KEEP:-0} == 1 ]]; then echo "slurm_farm_test: kept $T"; else rm -rf "$T"; fi
}
trap stop EXIT

# Two free TCP ports on the loopback.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    ss -Hltn "sport = :$port" | grep -q . || { echo "$port"; return; }
  done
}
ctld_port=$(free_port)
slurmd_port=$(free_port)
while [[ $slurmd_port == "$ctld_port" ]]; do slurmd_port=$(free_port); done

mkdir -p "$T/munge" "$T/state" "$T/spool"
chown munge:munge "$T/munge"
runuser -u munge -- /usr/sbin/munged -S "$T/munge/socket" --pid-file="$T/munge/pid" \
  --log-file="$T/munge/log" --seed-file="$T/munge/seed"
remember "$T/munge/pid"
host=$(hostname -s)
cpus=$(nproc)
cat >"$T/slurm.conf" <<CONF
ClusterName=motes-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$T/munge/socket
StateSaveLocation=$T/state
SlurmdSpoolDir=$T/spool
SlurmctldPidFile=$T/slurmctld.pid
SlurmdPidFile=$T/slurmd.pid
SlurmctldLogFile=$T/slurmctld.log
SlurmdLogFile=$T/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$T/slurm.conf
/usr/sbin/slurmctld -f "$SLURM_CONF"
remember "$T/slurmctld.pid"
/usr/sbin/slurmd -f "$SLURM_CONF"
remember "$T/slurmd.pid"
for _ in $(seq 300); do
  sinfo -h -o %t 2>/dev/null | grep -q idle && break
  sleep 0.1
done
sinfo -h -o %t | grep -q idle || { echo "slurm_farm_test: the node never became idle" >&2; cat "$T"/*.log >&2; exit 1; }

# The scene: all-effects at 4K for 240 frames, its images from the examples
# (FARM_SIZE="W H" makes it smaller while the test itself is worked on).
read -r width height <<<"${FARM_SIZE:-3840 2160}"
sed -e "s/width=\"480\" height=\"320\"/width=\"$width\" height=\"$height\"/" -e 's/end="99"/end="239"/' \
  -e "s#media=\"media\"#media=\"$source/examples/media\"#" "$source/tests/host/scenes/all-effects.xml" >"$T/farm-4k.xml"
grep -q "width=\"$width\"" "$T/farm-4k.xml" && grep -q 'end="239"' "$T/farm-4k.xml"

# A folder name a shell would trip over: every path in the scripts is quoted.
# Chunk 3 (frames 90-119) cannot write frame 100 the first time.
out="$T/farm out's \$(frames)"
mkdir -p "$out/frame_00100.png"
"$motes" farm "$T/farm-4k.xml" -o "$out" --chunk 30 --cpus-per-task 2 --partition test --time-limit 30
start=$(date +%s)
# Waits until the assembly has ended or, while a chunk has failed, until
# no chunk runs or waits any more; prints the last status.
settle() {
  for _ in $(seq 1800); do
    status=$("$motes" farm status "$out")
    grep -q 'assembly: \(done\|failed\)' <<<"$status" && break
    grep -q ' 0 running, 0 waiting, [1-9][0-9]* failed' <<<"$status" && break
    sleep 1
  done
  echo "$status"
}
settle
grep -q '8 chunks of frames 0-239 (slurm): 7 done, 0 running, 0 waiting, 1 failed' <<<"$status" ||
  { echo "slurm_farm_test: chunk 3 should have failed alone" >&2; cat "$out"/.motes-farm/logs/* >&2; exit 1; }
grep -q 'chunk   3  frames    90-119    failed' <<<"$status" || { echo "slurm_farm_test: not chunk 3" >&2; exit 1; }
rmdir "$out/frame_00100.png"
"$motes" farm resubmit "$out"
settle
echo "slurm_farm_test: the farm took $(($(date +%s) - start)) s, chunk 3 resubmitted alone"
grep -q '8 chunks of frames 0-239 (slurm): 8 done, 0 running, 0 waiting, 0 failed' <<<"$status" ||
  { echo "slurm_farm_test: not every chunk is done" >&2; cat "$out"/.motes-farm/logs/* >&2; exit 1; }
grep -q 'assembly: done' <<<"$status" ||
  { echo "slurm_farm_test: the assembly did not finish" >&2; cat "$out"/.motes-farm/logs/* >&2; exit 1; }
# The resubmitted chunk rendered only its frames not in place: at least
# 90-99 were (its two workers may have finished a few after 100 as well).
again=$(grep -ho '[0-9]* frames (90-119) .*, [0-9]* complete on disk already' "$out"/.motes-farm/logs/chunk-3-*.log)
rendered=${again%% *}
kept=$(grep -o '[0-9]* complete' <<<"$again" | cut -d' ' -f1)
[[ -n $kept && $kept -ge 10 && $((rendered + kept)) -eq 30 ]] ||
  { echo "slurm_farm_test: chunk 3 did not render only its missing frames: $again" >&2; exit 1; }

"$motes" render "$T/farm-4k.xml" -o "$T/local" >/dev/null
# Every file of the local render, byte for byte, and nothing else beside them.
diff <(cd "$T/local" && ls) <(cd "$out" && ls) || { echo "slurm_farm_test: the folders hold other files" >&2; exit 1; }
for f in "$T"/local/*; do
  cmp "$f" "$out/$(basename "$f")" || { echo "slurm_farm_test: $(basename "$f") differs" >&2; exit 1; }
done
echo "slurm_farm_test: $(ls "$T/local" | wc -l) files, each the same bytes as one local render"
