// placeholder until the library core lands
namespace quilo { int CoreVersion() { return 1; } }
