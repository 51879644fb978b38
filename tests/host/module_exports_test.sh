#!/usr/bin/env bash
# The native module exports exactly the plug-in's fourteen entry points.
#   module_exports_test.sh MODULE
set -u
expected="PLG_CanFinalize PLG_CanSetProfile PLG_EnumerateCommands PLG_Executable
PLG_ExecuteCommand PLG_Finalize PLG_GetCommandIcon PLG_GetNewClone
PLG_Initialize PLG_IsCloningCommand PLG_IsParallel PLG_ReleaseClone
PLG_RequireFiles PLG_SetProfile"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')
if [ "$actual" = "$expected" ]; then
  echo "1 passed, 0 failed"
else
  echo "exports differ:"; echo " expected: $expected"; echo " actual:   $actual"
  echo "0 passed, 1 failed"; exit 1
fi
