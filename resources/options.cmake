# Resources of this area: target_sources(kelvane_core PRIVATE ...).
