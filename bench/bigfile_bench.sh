#!/bin/sh
# The 1,000,000-point BIGFILE line of examples/graphs/bigfile.vel drawn by velrun --png: wall
# time and peak memory. Run from the repository after `make build`:
#   sh bench/bigfile_bench.sh [POINTS]
set -e
points=${1:-1000000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sh examples/graphs/make_bigfile.sh "$points" "$dir/bigfile.dat"
cp examples/graphs/bigfile.vel "$dir/"
velrun=$(pwd)/build/velrun
cd "$dir"
/usr/bin/time -f "points $points: %e s wall, %M KB peak memory" "$velrun" --png out.png bigfile.vel
