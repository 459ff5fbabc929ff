# The synthetic granules and the nearest-pixel reference the engine is judged by, run by
# /usr/bin/python3, which has pyhdf, GDAL's module and SciPy.
if(NOT CMAKE_CROSSCOMPILING)
  foreach(test_class IN ITEMS SyntheticGranuleGeometry SyntheticGranuleFiles SyntheticGranuleParameterFile
                                NearestPixelReference)
    add_test(NAME ${test_class} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/modis_granules_test.py ${test_class})
    set_tests_properties(${test_class} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endforeach()
endif()
