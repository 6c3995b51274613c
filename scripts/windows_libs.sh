#!/usr/bin/env bash
# The Windows libraries (scripts/static_libs.sh windows): prints their prefix last.
exec "$(dirname "$0")/static_libs.sh" windows "$@"
