# Fuzz targets of this area: kelvane_fuzz(name source.cpp).
kelvane_fuzz(xyz fuzz_xyz.cpp)
kelvane_fuzz(pdb fuzz_pdb.cpp)
kelvane_fuzz(gaussian fuzz_gaussian.cpp)

kelvane_fuzz(orca fuzz_orca.cpp)
kelvane_fuzz(orcahess fuzz_orcahess.cpp)
kelvane_fuzz(fchk fuzz_fchk.cpp)
kelvane_fuzz(molden fuzz_molden.cpp)
kelvane_fuzz(qchem fuzz_qchem.cpp)
kelvane_fuzz(psi4 fuzz_psi4.cpp)
kelvane_fuzz(gamess fuzz_gamess.cpp)
kelvane_fuzz(nwchem fuzz_nwchem.cpp)
