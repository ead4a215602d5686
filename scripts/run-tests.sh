#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds the optimised configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j2
