# The sources of kvital_rules, shared by the library and its fuzz build.
set(KVITAL_RULES_SOURCES
  account_key.cpp
  amount.cpp
  codepages.cpp
  date.cpp
  requisites.cpp
  fun.cpp
  rounding.cpp
  text.cpp
)
