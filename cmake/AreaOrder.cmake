# The floors of the kit, written once and checked at every configure.
#
# The areas, lowest first. A file of an area may include the workers of its
# own area and of the areas below it, and the vocabulary of any area; nothing
# above. The helper and the tools sit above every area.
#
#   Text      language primitives: patterns, scripts, names, dates, numbers.
#   Skills    what a skill is and the keyboard's settings.
#   Records   what the keyboard keeps: clipboard, history, snippets, traces.
#   Find      finders and places: the answers a run looks up.
#   Doing     actions a run proposes and performs.
#   Engine    the run itself: asks, jobs, gathering, writing, checks.
#   Apps      connected services, each behind the engine's interfaces.
#   Cloud     the cloud engine and the assistants over those services.
#   Design    colours, themes and the look of keys.
#   Keyboard  the keyboard: model, views, panels, the run controller.
#   Voice     voice typing on top of the keyboard.
#   Wiring    the composition roots, one file for each set of components put
#             together, so a reader learns there what exists:
#               ToolBox+Accounts.cpp   the tool box with the connected accounts
#               ToolBox+Phone.cpp      the phone's tool box and the public data
#               KeyboardContainer*.cpp the keyboard's top: model, run
#                                      controller and voice typing wired
#               KeyboardHost*.cpp      the keyboard as its host builds it, and
#                                      the scripted world its runs see
#               AppCatalog.cpp         the catalogue's rows over every
#                                      connector and assistant
#               OpenLinks.cpp          the link hosts of every app
#             Their faces (AppCatalog.hpp, OpenLinks.hpp) sit low, where
#             every area may read them. The helper's start-up
#             (VelmoranHelper/Startup.cpp) is the helper's root.
#
# Why this order. Measured on the include graph once the vocabulary below is
# set apart, the engine uses the finders' and actions' workers (places, event
# grammar, the place finder) some twenty times and they use nothing of the
# engine but its vocabulary and its prompts, so Find and Doing sit under
# Engine. The connectors implement the engine's interfaces (finders,
# performers, calendars) and read its asks, some twenty lines, while the
# engine reaches a connector only through the catalogue and the tool box,
# which are wiring: so Apps sits above Engine (the other way round left
# twice as many lines upward, all the engine's ask grammar). Cloud builds on
# the connections' accounts and on the engine, the keyboard on all of them
# and on Design, and voice typing drives the keyboard's panels and run
# controller. Before the floors were written, 153 include lines in 23 pairs
# of areas ran against this order (154 in 24 against Text < Skills < Records
# < Find < Doing < Engine < Design < Apps < Cloud < Keyboard < Voice), the
# least any order allowed being 149 in 22.
set(VELMORAN_AREA_ORDER Text Skills Records Find Doing Engine Apps Cloud Design Keyboard Voice Wiring)

# The vocabulary: the value types, enums, errors, interfaces and pure tables
# that several areas read. A vocabulary file includes only Platform/ and other
# vocabulary, so every area may include it. A header's own .cpp (its JSON
# forms, raw values, tables) is vocabulary with it and is built into
# velmoran_kit_vocabulary instead of its area's library. A type's extension
# files (Skill+Merge.cpp) are its area's workers. Paths are under
# VelmoranKit/.
set(VELMORAN_VOCABULARY
  Apps/AppCatalog.hpp
  Apps/AppQuery.hpp
  Apps/Grants.hpp
  Apps/NetError.hpp
  Apps/Patience.hpp
  Apps/Secret.hpp
  Apps/SecretStore.hpp
  Apps/ServiceHosts.hpp
  Apps/URLText.hpp
  Design/KeyboardPalette.hpp
  Design/KeyboardTheme.hpp
  Design/LightPalette.hpp
  Design/SkillColors.hpp
  Design/ThemeColor.hpp
  Design/ThemePhoto.hpp
  Doing/ActionPerformer.hpp
  Doing/ActionReceipt.hpp
  Doing/AskedDraft.hpp
  Doing/EventHome.hpp
  Doing/Proposal.hpp
  Engine/AccessNeeded.hpp
  Engine/CalendarEvent.hpp
  Engine/ContactCard.hpp
  Engine/DateInterval.hpp
  Engine/DueDate.hpp
  Engine/EngineAvailability.hpp
  Engine/EngineError.hpp
  Engine/NameMatch.hpp
  Engine/Refinement.hpp
  Engine/RunEvent.hpp
  Engine/Sources.hpp
  Find/Choosing.hpp
  Find/ExampleSkills.hpp
  Find/FoundItem.hpp
  Find/MapLinks.hpp
  Find/MapRecords.hpp
  Find/Place.hpp
  Find/SavedPlace.hpp
  Keyboard/Hangul.hpp
  Keyboard/LanguageSwitching.hpp
  Records/ClipRetention.hpp
  Records/RecordFields.hpp
  Skills/SettingEnums.hpp
  Skills/Skill.hpp
  Skills/Words.hpp
  Text/Find+Needs.hpp
  Text/Find.hpp
  Voice/DictationRules.hpp
  Voice/VoicePass.hpp
  Voice/VoiceRoute.hpp
)

# Includes that go up against the order on purpose, each with its reason.
# One per line: "<file> -> <included>  <reason>", paths under VelmoranKit/,
# no semicolon in the reason.
set(VELMORAN_AREA_EXCEPTIONS
  "Doing/EventAction.cpp -> Engine/Prompts.hpp  an event's notes are cleaned of orders to the model by Prompts::withoutOrders, which stays with the engine's prompts"
  "Doing/ReminderAction.cpp -> Engine/Prompts.hpp  a reminder's notes are cleaned the same way"
  "Engine/Runner+Gather.cpp -> Apps/ServiceFailure.hpp  the runner tells a connected service's failure from its own by every connector's error types"
  "Find/PublicNet.hpp -> Apps/ConnectionNet.hpp  the public data reach the web through the connections' one HTTP layer, with its host lists, caps and deadlines"
  "Find/PlaceFinder.hpp -> Engine/Tools.hpp  the place finder reads the run's tool box: ToolBox is a shared type, held up only by ToolBox::addingEventHome reaching the event action"
  "Find/RouteFinder.cpp -> Engine/RunRequest.hpp  travel times are read in the run's calendar (RunRequest::newCalendar): the request is a shared type, held up only by FieldContext::query expanding shorthand with the engine's Terse"
  "Find/WeatherFinder.cpp -> Engine/RunRequest.hpp  forecast days are read in the run's calendar, as for travel times"
  "Skills/KeyboardSettings.cpp -> Keyboard/LanguageCatalog.hpp  the settings keep only languages the catalogue knows: the catalogue's facts build the keyboard's layouts"
  "Skills/KeyboardSettings.hpp -> Keyboard/LanguageCatalog.hpp  the typed languages are KeyboardLanguage values, declared with the catalogue"
  "Text/WrongKeys.cpp -> Keyboard/CrossoverTongue.hpp  a wrong-layout word is kept only when the keyboard's word lists know its conversion"
  "Text/WrongKeys.cpp -> Keyboard/HangulComposer.hpp  Latin keys are converted through the two-set layout by the keyboard's Hangul composer"
)

# velmoran_check_area_order(<source root>): reads every file of the kit, the
# helper and the preview tool and fails with every include that breaks the
# order above, each with its file and line.
function(velmoran_check_area_order root)
  set(rank 0)
  foreach(area IN LISTS VELMORAN_AREA_ORDER)
    set(rank_${area} ${rank})
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(top ${rank})
  foreach(file IN LISTS VELMORAN_VOCABULARY)
    if(NOT EXISTS ${root}/VelmoranKit/${file})
      message(SEND_ERROR "cmake/AreaOrder.cmake: vocabulary file VelmoranKit/${file} does not exist")
    endif()
    set(vocabulary_${file} TRUE)
    string(REGEX REPLACE "\\.hpp$" ".cpp" own ${file})
    set(vocabulary_${own} TRUE)
  endforeach()
  foreach(exception IN LISTS VELMORAN_AREA_EXCEPTIONS)
    if(NOT exception MATCHES "^([^ ]+) -> ([^ ]+)  +[^ ]")
      message(SEND_ERROR "cmake/AreaOrder.cmake: an exception needs \"<file> -> <included>  <reason>\": ${exception}")
    endif()
    set(excepted_${CMAKE_MATCH_1}->${CMAKE_MATCH_2} TRUE)
    set(unused_${CMAKE_MATCH_1}->${CMAKE_MATCH_2} TRUE)
  endforeach()

  file(GLOB_RECURSE files RELATIVE ${root}
    ${root}/VelmoranKit/*.hpp ${root}/VelmoranKit/*.cpp
    ${root}/VelmoranHelper/*.hpp ${root}/VelmoranHelper/*.cpp
    ${root}/tools/keyboard-preview/*.hpp ${root}/tools/keyboard-preview/*.cpp)
  set(breaches 0)
  set(report "")
  foreach(file IN LISTS files)
    if(file MATCHES "^VelmoranKit/(([^/]+)/.*)$")
      set(name ${CMAKE_MATCH_1})
      set(area ${CMAKE_MATCH_2})
      if(NOT DEFINED rank_${area})
        message(SEND_ERROR "${file}: the area ${area} has no place in VELMORAN_AREA_ORDER (cmake/AreaOrder.cmake)")
        continue()
      endif()
      set(own ${rank_${area}})
    else()
      set(name ${file})
      set(own ${top})
    endif()
    file(STRINGS ${root}/${file} includes REGEX "^#include \"VelmoranKit/")
    set(wrong)
    foreach(line IN LISTS includes)
      string(REGEX MATCH "^#include \"VelmoranKit/(([^/\"]+)/[^\"]+)\"" _ "${line}")
      set(included ${CMAKE_MATCH_1})
      set(to ${CMAKE_MATCH_2})
      if(vocabulary_${included} OR excepted_${name}->${included})
        unset(unused_${name}->${included})
        continue()
      endif()
      if(vocabulary_${name})
        list(APPEND wrong "${included}|vocabulary includes the worker")
      elseif(NOT DEFINED rank_${to})
        list(APPEND wrong "${included}|no such area")
      elseif(rank_${to} GREATER own)
        list(APPEND wrong "${included}|${to} is above ${area}")
      endif()
    endforeach()
    if(NOT wrong)
      continue()
    endif()
    # Only a file that breaks the order is read whole, for its line numbers.
    file(STRINGS ${root}/${file} text)
    foreach(entry IN LISTS wrong)
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 included)
      list(GET entry 1 why)
      set(number 0)
      set(where 0)
      foreach(line IN LISTS text)
        math(EXPR number "${number} + 1")
        string(FIND "${line}" "#include \"VelmoranKit/${included}\"" at)
        if(at EQUAL 0)
          set(where ${number})
          break()
        endif()
      endforeach()
      string(APPEND report "\n  ${file}:${where}: includes VelmoranKit/${included} (${why})")
      math(EXPR breaches "${breaches} + 1")
    endforeach()
  endforeach()
  foreach(exception IN LISTS VELMORAN_AREA_EXCEPTIONS)
    string(REGEX MATCH "^([^ ]+) -> ([^ ]+)" _ "${exception}")
    if(unused_${CMAKE_MATCH_1}->${CMAKE_MATCH_2})
      message(SEND_ERROR "cmake/AreaOrder.cmake: the exception ${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2} "
        "no longer happens; take it off the list")
    endif()
  endforeach()
  if(breaches GREATER 0)
    message(SEND_ERROR "${breaches} includes break the order of the areas:${report}\n"
      "Move the shared type down to the vocabulary or the code to the area it belongs to; "
      "an include that must go up is listed with its reason in cmake/AreaOrder.cmake.")
  endif()
endfunction()

# velmoran_vocabulary_sources(<out> <root>): the vocabulary's .cpp files.
function(velmoran_vocabulary_sources out root)
  set(sources)
  foreach(file IN LISTS VELMORAN_VOCABULARY)
    string(REGEX REPLACE "\\.hpp$" ".cpp" own ${file})
    if(EXISTS ${root}/VelmoranKit/${own})
      list(APPEND sources ${own})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# `cmake -P cmake/AreaOrder.cmake` from the source root checks without configuring.
if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmoran_check_area_order(${CMAKE_CURRENT_SOURCE_DIR})
endif()
