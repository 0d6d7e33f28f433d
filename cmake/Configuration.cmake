# Build-time configuration entries (the bundle's Info.plist) are generated here.
