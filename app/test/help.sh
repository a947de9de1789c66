#!/usr/bin/env bash
# The program answers -help with status 0.
set -u
out=$("$1" -help) || { echo "tamsel -help failed"; exit 1; }
case "$out" in *Usage*) ;; *) echo "no usage line in: $out"; exit 1;; esac
