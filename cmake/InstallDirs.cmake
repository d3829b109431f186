# Where a full installation (`cmake --install <build> [--prefix <prefix>]`,
# and the Debian packages, whose prefix is /usr) puts the plug-ins, relative
# to the prefix. Editions 1 and 2 share a file name, so each VST2 edition has
# a folder of its own: <prefix>/${LUMENO_INSTALL_PLUGINDIR}/edition{1,2,3}/.
# lib/vst is where Linux hosts look for VST2 plug-ins (they search it with
# its sub-folders), and an installed lumeno-render finds the editions there.
set(LUMENO_INSTALL_PLUGINDIR lib/vst/lumeno CACHE STRING
    "Folder of the VST2 editions in a full installation, relative to the prefix")
