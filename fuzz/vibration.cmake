# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
