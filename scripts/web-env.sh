# Sourced: what Debian's emscripten needs here, for the build folder given ($1).
# Its prebuilt cache of system libraries is read-only: a copy in the build folder is writable
# (building one from empty takes minutes); its tools find their node modules in Debian's folder.
web_build=${1:?build folder}
mkdir -p "$web_build"
if [ ! -d "$web_build/em-cache" ]; then
    rm -rf "$web_build/em-cache.part"
    cp -r /usr/share/emscripten/cache "$web_build/em-cache.part"
    mv "$web_build/em-cache.part" "$web_build/em-cache"
fi
export EM_CACHE=$PWD/$web_build/em-cache
export NODE_PATH=/usr/share/nodejs
