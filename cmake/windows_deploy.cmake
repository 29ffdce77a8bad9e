# What the Windows build needs beside its executables that Qt for Windows
# does not bring along: Qt's Chinese catalog, for the standard buttons and
# dialogs (that Qt has no translations folder). It is the same catalog as the
# host's Qt of the same version (Debian's qt6-translations-l10n), copied into
# translations/ beside the programs and beside the test programs, where
# platform::qtTranslationFolders() looks first: the layout of a shipped copy.
set(CAPTIONPUB_QT_TRANSLATIONS "${QT_HOST_PATH}/share/qt6/translations" CACHE PATH
    "Folder holding Qt's qtbase_zh_CN.qm for the Windows build")
set(CAPTIONPUB_QT_CATALOGS qtbase_zh_CN.qm)

foreach(catalog ${CAPTIONPUB_QT_CATALOGS})
  if(NOT EXISTS "${CAPTIONPUB_QT_TRANSLATIONS}/${catalog}")
    message(FATAL_ERROR "No ${catalog} in ${CAPTIONPUB_QT_TRANSLATIONS}: "
                        "install qt6-translations-l10n or set CAPTIONPUB_QT_TRANSLATIONS")
  endif()
endforeach()

# Copies the catalogs into <dir>/translations at build time.
function(deploy_qt_catalogs target dir)
  set(copies)
  foreach(catalog ${CAPTIONPUB_QT_CATALOGS})
    set(copy ${dir}/translations/${catalog})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CAPTIONPUB_QT_TRANSLATIONS}/${catalog} ${copy}
      DEPENDS ${CAPTIONPUB_QT_TRANSLATIONS}/${catalog}
      COMMENT "Qt catalog ${catalog} beside the programs in ${dir}")
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${copies})
endfunction()
