// Keeps the engine library non-empty while its folders fill up.
namespace xls {
const char* EngineName() { return "xlsengine"; }
}
