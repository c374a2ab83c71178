// The export filters are each in their own file; this unit keeps the library
// non-empty until they arrive.
namespace vantora::report {
}
