# Read by CTest after the GoogleTest cases are listed: the costs of the longest of them (see the end
# of tests/CMakeLists.txt). A name that is not listed, as in a build of some suites only, is passed over.
set_tests_properties(components.ListBoxTest.HugeTextAndHostileNumbersNeitherCrashNorHang PROPERTIES COST 6)
set_tests_properties(
  components.ParticleTest.AnEndlessWarmUpMakesOnlyItsLast200Seconds
  foundation.ArchiveResources.OwnExecutableByIdentity
  text.Layout.MegabyteLinesLayOutInLinearTime
  foundation.ArchiveWriter.RoundTripKeepsEveryFieldAndSkipsTheSentinelWhereverItStands
  components.ControlPaintTest.AChainOfTenThousandPaintsWithoutExhaustingTheStack
  PROPERTIES COST 3)
