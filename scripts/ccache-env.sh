# Sourced by the build scripts: lets ccache reuse compilations across clones of the
# repository, whatever folder a clone lies in.
export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/quelvaron-ccache}"
# The object files do not depend on the folder they were compiled in (debug information
# only names it), and files compiled with the precompiled Qt headers are cached too.
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
