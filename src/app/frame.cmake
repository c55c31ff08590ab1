# The main frame, the view and the docking-bar kit, joined to ravik_app.
target_sources(ravik_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CMainFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRavikView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DockPageBar.cpp)
target_link_libraries(ravik_app PUBLIC ravik_home ravik_liveview ravik_signin ravik_controls)
set_target_properties(ravik_app PROPERTIES AUTOMOC ON)
