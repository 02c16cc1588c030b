#pragma once

namespace engine {
class Transform;
}

namespace game {

/// Sizes the leaderboard's rows so that all of them fit its content area: rows keep their
/// authored height while there is room and shrink together (texts with them) when there is not.
class LeaderboardFit {
 public:
  /// Height of each of `rows` rows stacked with `spacing` before, between and after them in
  /// `height` (all in canvas units), at most `preferred`; 0 when there are no rows.
  static float RowHeight(int rows, float height, float spacing, float preferred);
  /// Applies RowHeight to every row under `content` (a scroll view's content with a UIRect),
  /// the rows' own height being the preferred one, and scales each row's texts by the same
  /// factor as its height. Call once, when the rows are made.
  static void Apply(engine::Transform& content);
};

}  // namespace game
