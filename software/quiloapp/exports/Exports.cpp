// placeholder until the call contract lands
namespace quilo { int CoreVersion(); }
extern "C" __attribute__((visibility("default"))) int Quilo16CoreVersion() { return quilo::CoreVersion(); }
