# MOVANE_TEST_KVM in the environment runs a Java test on another movane-kvm than the one
# it was registered with: the Makefile runs them on movane-kvm-nosteps this way.
if(DEFINED ENV{MOVANE_TEST_KVM})
  set(KVM "$ENV{MOVANE_TEST_KVM}")
endif()
