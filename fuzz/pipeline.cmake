# The program's whole path from a file to pixels, and the settings file: kelvane_fuzz(...).
kelvane_fuzz(pipeline fuzz_pipeline.cpp LIBS kelvane_app)
kelvane_fuzz(settings fuzz_settings.cpp LIBS kelvane_settings)
