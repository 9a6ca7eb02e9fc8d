// Lets a library whose folder has no sources yet build.
