# Sourced by scripts/test.sh and scripts/run.sh from the checkout's root:
# ccache settings that let a fresh clone in another folder on this machine (CI)
# reuse the compiler cache. Values already set in the environment win.
#  - base_dir: paths inside the checkout are hashed relative to it, so another
#    clone's compile lines hash the same;
#  - no hash of the build folder: with debug information (-g1 in
#    RelWithDebInfo) ccache would otherwise tie every entry to the folder (a
#    hit from another clone then names that clone's files in its debug
#    information);
#  - sloppiness pch_defines,time_macros: without it every source that uses a
#    precompiled header is compiled without the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
if [ -z "${CCACHE_HASHDIR+set}" ]; then
  export CCACHE_NOHASHDIR=1
fi
