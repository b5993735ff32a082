// The anchor that one wired action is held against: a scripting language's native call.
// A C function with three integers in and one out, called from C through lua_pcall and
// from a Lua loop, and one with one integer in and one out through lua_pcall.

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace pelo::bench {
namespace {

int ShiftLeft16(lua_State* state) {
  lua_Integer value = luaL_checkinteger(state, 1);
  lua_Integer count = luaL_checkinteger(state, 2);
  luaL_checkinteger(state, 3);  // the result variable, as the wired action has one
  lua_pushinteger(state, (value << (count & 31)) & 0xFFFF);
  return 1;
}

void BM_Lua_PcallOfACFunction(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  lua_Integer result = 0;
  for (auto _ : state) {
    lua_pushcfunction(lua, ShiftLeft16);
    lua_pushinteger(lua, 0x8001);
    lua_pushinteger(lua, 1);
    lua_pushinteger(lua, 7);
    if (lua_pcall(lua, 3, 1, 0) != LUA_OK) state.SkipWithError("pcall failed");
    result = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    benchmark::DoNotOptimize(result);
  }
  if (result != 2) state.SkipWithError("wrong result");
  lua_close(lua);
}
BENCHMARK(BM_Lua_PcallOfACFunction);

// The anchor of a command of one parameter ('W00I' GetVersion): a C function of one
// integer (its result variable) that returns one number.
int GetVersion(lua_State* state) {
  luaL_checkinteger(state, 1);
  lua_pushinteger(state, 3);
  return 1;
}

void BM_Lua_PcallOfACFunctionOfOneArgument(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  lua_Integer result = 0;
  for (auto _ : state) {
    lua_pushcfunction(lua, GetVersion);
    lua_pushinteger(lua, 1);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) state.SkipWithError("pcall failed");
    result = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    benchmark::DoNotOptimize(result);
  }
  if (result != 3) state.SkipWithError("wrong result");
  lua_close(lua);
}
BENCHMARK(BM_Lua_PcallOfACFunctionOfOneArgument);

void BM_Lua_LoopCallingACFunction(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_register(lua, "shift", ShiftLeft16);
  constexpr int kCalls = 100000;
  if (luaL_loadstring(lua, "local n = ... local r = 0 for i = 1, n do r = shift(0x8001, 1, 7) end return r") != LUA_OK)
    state.SkipWithError("load failed");
  int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    lua_pushinteger(lua, kCalls);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) state.SkipWithError("loop failed");
    benchmark::DoNotOptimize(lua_tointeger(lua, -1));
    lua_pop(lua, 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCalls);
  lua_close(lua);
}
BENCHMARK(BM_Lua_LoopCallingACFunction);

}  // namespace
}  // namespace pelo::bench
