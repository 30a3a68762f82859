# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
kelvane_fuzz(xyz fuzz_xyz.cpp)
kelvane_fuzz(pdb fuzz_pdb.cpp)
kelvane_fuzz(gaussian fuzz_gaussian.cpp)

kelvane_fuzz(orca fuzz_orca.cpp)
kelvane_fuzz(orcahess fuzz_orcahess.cpp)
kelvane_fuzz(fchk fuzz_fchk.cpp)
kelvane_fuzz(molden fuzz_molden.cpp)
kelvane_fuzz(molfile fuzz_molfile.cpp)
kelvane_fuzz(mol2 fuzz_mol2.cpp)
kelvane_fuzz(tinker fuzz_tinker.cpp)
kelvane_fuzz(pdbconect fuzz_pdbconect.cpp)
