// The game layer's first sources land here.
namespace game {}
