#!/bin/sh
# The compiler launcher of the trees built on this machine (CMakePresets.json):
# ccache, with its cache beside the project's others, and paths under the
# sources taken as relative, so that a new clone in another folder finds
# the objects of the last one.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ditwell/ccache
sources=$(cd "$(dirname "$0")/.." && pwd)
CCACHE_DIR=$cache CCACHE_BASEDIR=$sources CCACHE_NOHASHDIR=true exec ccache "$@"
