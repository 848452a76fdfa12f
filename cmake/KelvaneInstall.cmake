# The installed application directory holds what build/app holds; the
# headers and the package let a provider build with find_package(KelvaneCore).
# The core links the platform layer privately; the package names it only so
# that the loader finds it beside the core.
set_target_properties(KelvanePlatform PROPERTIES EXPORT_NAME Platform)
install(TARGETS KelvaneCore KelvanePlatform EXPORT KelvaneCoreTargets
    LIBRARY DESTINATION ${KELVANE_INSTALL_APPDIR})
install(TARGETS KVLX kelvane-device kelvane-screenshot HTCSensorSDK KelvaneTodayItem
    LIBRARY DESTINATION ${KELVANE_INSTALL_APPDIR}
    RUNTIME DESTINATION ${KELVANE_INSTALL_APPDIR})
install(TARGETS sample_provider LIBRARY DESTINATION ${KELVANE_INSTALL_APPDIR}/providers)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/app/ DESTINATION ${KELVANE_INSTALL_APPDIR})

# The headers plug-ins build against; the host's own stay in core/host. The
# core's headers name a few of the platform layer's basic types.
file(GLOB core_headers ${PROJECT_SOURCE_DIR}/core/include/*.h)
install(FILES ${core_headers} DESTINATION ${KELVANE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/platform/include/WinDefs.h DESTINATION ${KELVANE_INSTALL_INCLUDEDIR})

include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KelvaneCoreConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/KelvaneCoreConfig.cmake
    INSTALL_DESTINATION ${KELVANE_INSTALL_CMAKEDIR}
    PATH_VARS KELVANE_INSTALL_APPDIR)
# find_package(KelvaneCore 1.2) takes any 1.x from 1.2 on: plug-ins depend
# on the headers' class layouts, so a release that changes them is a new
# major version.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KelvaneCoreConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KelvaneCoreConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/KelvaneCoreConfigVersion.cmake DESTINATION ${KELVANE_INSTALL_CMAKEDIR})
install(EXPORT KelvaneCoreTargets NAMESPACE Kelvane:: DESTINATION ${KELVANE_INSTALL_CMAKEDIR})
