/*
 * Checks the engine's quaternions and matrices against results worked out by hand, and so pins the
 * convention the math code has to keep: +X right, +Y up, +Z forward, angles in degrees, the right
 * factor of a product applied first, and clip depth running from -1 to 1. Three helpers compare
 * vectors, rotations and Euler angles within a tolerance and put the actual values in the failure
 * text. The tests share no state and can run in any order. The matrix tests build their inputs
 * from quaternions, so a broken Euler or look rotation shows up in them too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math.h"

namespace engine {
namespace {

// Compares by straight-line distance, so the tolerance covers all three components together. It is
// an absolute amount, not scaled to the size of the vectors. A NaN distance fails, because a
// comparison with NaN is false.
testing::AssertionResult near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  if (Vector3::distance(actual, expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                     << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Judges rotations by the angle between them rather than by components, so a quaternion and its
// negation count as equal. The tolerance is in degrees. Euler angles appear just in the failure
// text, since different triples can describe one rotation.
testing::AssertionResult sameRotation(const Quaternion& actual, const Quaternion& expected, float degrees = 1e-2f) {
  const float apart = Quaternion::angle(actual, expected);
  if (apart <= degrees) return testing::AssertionSuccess();
  const Vector3 e = actual.eulerAngles();
  return testing::AssertionFailure() << "rotations are " << apart << " degrees apart; actual reads (" << e.x << ", "
                                     << e.y << ", " << e.z << ")";
}

// Takes the wrapped difference on each axis, so 359.999 matches 0. This also means -10 matches
// 350: the helper can't show that a result lies in 0 to 360, which
// ReadBackStaysInsideZeroToThreeSixty checks separately.
testing::AssertionResult sameAngles(const Vector3& actual, const Vector3& expected) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(mathf::deltaAngle(actual[i], expected[i])) > 1e-2f) {
      return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") are not the angles (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
    }
  }
  return testing::AssertionSuccess();
}

// Rotating input by the Euler angles, given in degrees as pitch (x), yaw (y) and roll (z), has to
// give expected.
struct EulerRotationCase {
  Vector3 angles;
  Vector3 input;
  Vector3 expected;
};

TEST(QuaternionEuler, RotatesVectorsInTheEngineFrame) {
  // The last three rows tell the order apart. With {90, 90, 0}, pitch takes up to forward and yaw
  // then takes forward to right; yaw first would leave up alone and end at forward. With {90, 0,
  // 90}, roll takes right to up and pitch takes up to forward.
  const EulerRotationCase cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},  // yaw turns +Z towards +X
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},   // pitch +90 looks down
      {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
      {{0, -90, 0}, Vector3::forward(), Vector3::left()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{90, 0, 0}, Vector3::up(), Vector3::forward()},
      // Z is applied before X, and X before Y.
      {{90, 90, 0}, Vector3::up(), Vector3::right()},
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},
      {{0, 90, 90}, Vector3::right(), Vector3::up()},
  };
  for (const EulerRotationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler(" << c.angles.x << ", " << c.angles.y << ", " << c.angles.z << ")");
    // Both overloads run on the same row so that the vector form and the three-float form can't
    // drift apart.
    EXPECT_TRUE(near(Quaternion::euler(c.angles) * c.input, c.expected));
    EXPECT_TRUE(near(Quaternion::euler(c.angles.x, c.angles.y, c.angles.z) * c.input, c.expected));
  }
}

TEST(QuaternionEuler, ComposesYawPitchRollInThatOrder) {
  // Read the product from right to left: roll 70 about Z, then pitch -40 about X, then yaw 25
  // about Y. The euler call takes the same angles in x, y, z order, which is not the order they
  // are applied in.
  const Quaternion composed = Quaternion::angleAxis(25, Vector3::up()) * Quaternion::angleAxis(-40, Vector3::right()) *
                              Quaternion::angleAxis(70, Vector3::forward());
  EXPECT_TRUE(sameRotation(Quaternion::euler(-40, 25, 70), composed, 1e-3f));
}

TEST(QuaternionEuler, ReadsBackTheAnglesWrappedToAFullTurn) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // Pitch stays strictly between -90 and 90 in these rows. Beyond that a second triple describes
  // the same rotation, for example (100, 0, 0) and (80, 180, 180), and the one read back need not
  // be the one put in. Whole turns drop out: (-80, 400, -720) reads as (280, 40, 0).
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},           {{10, 20, 30}, {10, 20, 30}},      {{-10, -20, -30}, {350, 340, 330}},
      {{45, 180, 270}, {45, 180, 270}}, {{89, 10, 5}, {89, 10, 5}},        {{-89, 200, 300}, {271, 200, 300}},
      {{0, 359.5f, 0}, {0, 359.5f, 0}}, {{30, -170, 45}, {30, 190, 45}},   {{-80, 400, -720}, {280, 40, 0}},
      {{0, 0, 180}, {0, 0, 180}},       {{60, 270, 135}, {60, 270, 135}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
    const Quaternion q = Quaternion::euler(c.in);
    const Vector3 back = q.eulerAngles();
    EXPECT_TRUE(sameAngles(back, c.out));
    EXPECT_TRUE(sameRotation(Quaternion::euler(back), q));
  }
}

TEST(QuaternionEuler, PutsAllTurnIntoYawAtGimbalLock) {
  // At a pitch of 90 or -90, yaw and roll turn about the same line, so just their combination
  // survives. (90, 30, 20) is the same rotation as (90, 10, 0), and (-90, 30, 20) the same as
  // (270, 50, 0).
  const Vector3 cases[] = {{90, 30, 20}, {-90, 30, 20}, {90, 0, 0}, {270, 123, -45}};
  for (const Vector3& in : cases) {
    SCOPED_TRACE(testing::Message() << "euler(" << in.x << ", " << in.y << ", " << in.z << ")");
    const Quaternion q = Quaternion::euler(in);
    const Vector3 back = q.eulerAngles();
    EXPECT_NEAR(back.z, 0.0f, 1e-3f);
    // Pitch may read as 90 or 270, so its wrapped distance from 0 is compared.
    EXPECT_NEAR(std::fabs(mathf::deltaAngle(back.x, 0.0f)), 90.0f, 1e-2f);
    // This is what checks the yaw that absorbed the roll. The tolerance is wider than the default
    // because the sine of the pitch is flat near 90, where a small rounding error becomes a larger
    // error in the angle.
    EXPECT_TRUE(sameRotation(Quaternion::euler(back), q, 0.05f));
  }
}

TEST(QuaternionEuler, ReadBackStaysInsideZeroToThreeSixty) {
  // The steps are exact in float, so the loops don't drift. The sweep covers pitches past 90 and
  // also lands on gimbal lock, at x = -270 and x = 630.
  for (float x = -720.0f; x <= 720.0f; x += 37.5f) {
    for (float y = -720.0f; y <= 720.0f; y += 45.0f) {
      const Vector3 e = Quaternion::euler(x, y, y - x).eulerAngles();
      for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.0f);
        EXPECT_LT(e[i], 360.0f);
      }
    }
  }
  // A hair below zero would round up to exactly 360 if the wrap only added a full turn.
  const Vector3 tiny = Quaternion::euler(-1e-6f, -1e-6f, -1e-6f).eulerAngles();
  // Floats just below 360 are about 3e-5 apart, so -1e-6 + 360 rounds to 360, which the half-open
  // range excludes.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(tiny[i], 0.0f);
    EXPECT_LT(tiny[i], 360.0f);
  }
}

TEST(QuaternionLookRotation, PointsForwardWithUpAsCloseAsPossible) {
  struct Case {
    Vector3 forward;
    Vector3 up;
    Quaternion expected;
  };
  // Neither argument has to be unit length: {0, 0, -5} and {0, 3, 0} count by direction alone. {1,
  // -1, 0} heads towards +X and equally far down, hence yaw 90 and pitch 45. With right as up, a
  // roll of -90 carries the top from +Y to +X.
  const Case cases[] = {
      {Vector3::forward(), Vector3::up(), Quaternion::identity()},
      {Vector3::right(), Vector3::up(), Quaternion::euler(0, 90, 0)},
      {{0, 0, -5}, Vector3::up(), Quaternion::euler(0, 180, 0)},
      {{1, -1, 0}, Vector3::up(), Quaternion::euler(45, 90, 0)},
      {Vector3::forward(), Vector3::right(), Quaternion::euler(0, 0, -90)},
      {{0, 0, 2}, {0, 3, 0}, Quaternion::identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")");
    const Quaternion q = Quaternion::lookRotation(c.forward, c.up);
    // Matching the forward direction leaves the roll about it open; the comparison with the
    // expected rotation settles that.
    EXPECT_TRUE(near(q * Vector3::forward(), c.forward.normalized()));
    EXPECT_TRUE(sameRotation(q, c.expected));
  }
}

TEST(QuaternionLookRotation, IsWellDefinedAlongTheUpAxis) {
  // When forward is parallel to up, the up vector says nothing about roll. The result fixed here
  // is a plain pitch with no yaw or roll, so looking down leaves the top pointing forward and
  // looking up leaves it pointing back.
  const Quaternion down = Quaternion::lookRotation(Vector3::down());
  EXPECT_TRUE(near(down * Vector3::forward(), Vector3::down()));
  EXPECT_TRUE(near(down * Vector3::up(), Vector3::forward()));
  EXPECT_TRUE(sameRotation(down, Quaternion::euler(90, 0, 0)));

  const Quaternion up = Quaternion::lookRotation({0, 7, 0});
  EXPECT_TRUE(near(up * Vector3::forward(), Vector3::up()));
  EXPECT_TRUE(near(up * Vector3::up(), Vector3::back()));
  EXPECT_TRUE(sameRotation(up, Quaternion::euler(-90, 0, 0)));

  // With a custom or a zero up vector, just the forward direction is checked; the roll is left
  // open.
  const Quaternion alongCustomUp = Quaternion::lookRotation(Vector3::back(), Vector3::forward());
  EXPECT_TRUE(near(alongCustomUp * Vector3::forward(), Vector3::back()));

  const Quaternion zeroUp = Quaternion::lookRotation(Vector3::right(), Vector3::zero());
  EXPECT_TRUE(near(zeroUp * Vector3::forward(), Vector3::right()));

  // Just off vertical stays finite and still points where asked.
  const Vector3 almostDown = Vector3{1e-6f, -1, 0}.normalized();
  // The cross product of this direction with up is about 1e-6 long. Normalizing something that
  // short is where infinities or NaN could enter, hence the finite check on each component.
  const Quaternion nearlyDown = Quaternion::lookRotation(almostDown);
  EXPECT_TRUE(std::isfinite(nearlyDown.x) && std::isfinite(nearlyDown.y) && std::isfinite(nearlyDown.z) &&
              std::isfinite(nearlyDown.w));
  EXPECT_TRUE(near(nearlyDown * Vector3::forward(), almostDown));
}

TEST(QuaternionLookRotation, IsIdentityForAZeroForward) {
  EXPECT_EQ(Quaternion::lookRotation(Vector3::zero()), Quaternion::identity());
  // A forward of length 1e-7 counts as zero, and a usable up vector doesn't change that.
  EXPECT_EQ(Quaternion::lookRotation({1e-7f, 0, 0}, Vector3::right()), Quaternion::identity());
}

TEST(QuaternionRotateTowards, StepsByAtMostTheGivenAngle) {
  const Quaternion from = Quaternion::euler(0, 0, 0);
  const Quaternion to = Quaternion::euler(0, 90, 0);
  // The arc is 90 degrees, so a limit of 30 goes a third of the way and leaves 60.
  const Quaternion step = Quaternion::rotateTowards(from, to, 30);
  EXPECT_TRUE(sameRotation(step, Quaternion::euler(0, 30, 0)));
  EXPECT_NEAR(Quaternion::angle(step, to), 60.0f, 1e-2f);
  // A limit larger than the remaining angle lands on the target instead of overshooting.
  EXPECT_EQ(Quaternion::rotateTowards(from, to, 200), to);
  EXPECT_TRUE(sameRotation(Quaternion::rotateTowards(from, to, 0), from));
  // Here the angle between the two is zero, so a ratio of limit to angle would be 5 / 0.
  EXPECT_EQ(Quaternion::rotateTowards(to, to, 5), to);
}

TEST(QuaternionInterpolation, HitsTheEndpointsAndClampsTheFactor) {
  const Quaternion a = Quaternion::euler(10, 20, 0);
  const Quaternion b = Quaternion::euler(-30, 120, 40);
  using Blend = Quaternion (*)(const Quaternion&, const Quaternion&, float);
  // Both blends share a signature, so one loop holds them to the same contract: a factor of -3
  // acts as 0 and a factor of 4 as 1.
  for (Blend blend : {Blend{&Quaternion::slerp}, Blend{&Quaternion::lerp}}) {
    EXPECT_TRUE(sameRotation(blend(a, b, 0), a));
    EXPECT_TRUE(sameRotation(blend(a, b, 1), b));
    EXPECT_TRUE(sameRotation(blend(a, b, -3), a));
    EXPECT_TRUE(sameRotation(blend(a, b, 4), b));
  }
}

TEST(QuaternionInterpolation, SlerpsAtConstantSpeedAlongTheShortArc) {
  const Quaternion a = Quaternion::identity();
  const Quaternion b = Quaternion::euler(0, 90, 0);
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, b, 0.5f), Quaternion::euler(0, 45, 0)));
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, b, 0.25f), Quaternion::euler(0, 22.5f, 0)));
  // The unclamped form carries on along the same arc: a factor of 2 doubles the 90 degrees to 180,
  // and -0.5 runs backwards to -45.
  EXPECT_TRUE(sameRotation(Quaternion::slerpUnclamped(a, b, 2), Quaternion::euler(0, 180, 0)));
  EXPECT_TRUE(sameRotation(Quaternion::slerpUnclamped(a, b, -0.5f), Quaternion::euler(0, -45, 0)));

  // -b is the same rotation as b; blending must not take the long way round.
  const Quaternion negated{-b.x, -b.y, -b.z, -b.w};
  EXPECT_TRUE(sameRotation(Quaternion::slerp(a, negated, 0.5f), Quaternion::euler(0, 45, 0)));
  // lerp can share slerp's expected value because the factor is 0.5: by symmetry a straight blend,
  // once normalized, lies in the middle of the arc.
  EXPECT_TRUE(sameRotation(Quaternion::lerp(a, negated, 0.5f), Quaternion::euler(0, 45, 0)));

  // Yaw 10 and yaw 350 are 20 degrees apart across zero, so the midpoint is yaw 0. Averaging the
  // numbers would give 180.
  const Quaternion yaw350 = Quaternion::euler(0, 350, 0);
  EXPECT_TRUE(sameRotation(Quaternion::slerp(Quaternion::euler(0, 10, 0), yaw350, 0.5f), a));
}

TEST(QuaternionFromToRotation, TurnsOneDirectionOntoAnother) {
  struct Case {
    Vector3 from;
    Vector3 to;
  };
  // The last four rows are opposite pairs. Their cross product is zero and gives no axis, so one
  // perpendicular to from has to be found another way.
  const Case cases[] = {
      {Vector3::forward(), Vector3::right()}, {{1, 2, 3}, {-2, 0.5f, 1}}, {Vector3::up(), {0, 0, 4}},
      {{2, 0, 0}, {2, 0, 0}},                 {Vector3::forward(), Vector3::back()},
      {Vector3::right(), Vector3::left()},    {Vector3::up(), Vector3::down()},
      {{1, 1, 0}, {-1, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") to ("
                                    << c.to.x << ", " << c.to.y << ", " << c.to.z << ")");
    const Quaternion q = Quaternion::fromToRotation(c.from, c.to);
    EXPECT_TRUE(near(q * c.from.normalized(), c.to.normalized()));
    // Many rotations carry from onto to, differing by a twist about it. Requiring the angle
    // between the vectors admits just the shortest one.
    EXPECT_NEAR(Quaternion::angle(Quaternion::identity(), q), Vector3::angle(c.from, c.to), 1e-2f);
  }
  // A half turn from a horizontal direction keeps the world upright.
  EXPECT_TRUE(near(Quaternion::fromToRotation(Vector3::forward(), Vector3::back()) * Vector3::up(), Vector3::up()));
  EXPECT_EQ(Quaternion::fromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(QuaternionAngle, MeasuresTheRotationBetweenTwoOrientations) {
  struct Case {
    Quaternion a;
    Quaternion b;
    float degrees;
  };
  const Quaternion yaw90 = Quaternion::euler(0, 90, 0);
  // The 0.01 degree row needs care with precision. The cosine of half that angle is about 1 -
  // 4e-9, which rounds to 1 in float, so an arccosine of the dot product would report 0 and miss
  // the 1e-3 tolerance.
  const Case cases[] = {
      {Quaternion::identity(), yaw90, 90},
      {yaw90, {-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w}, 0},
      {Quaternion::euler(0, 10, 0), Quaternion::euler(0, 350, 0), 20},
      {Quaternion::identity(), Quaternion::euler(0, 180, 0), 180},
      {Quaternion::identity(), Quaternion::euler(0, 0.01f, 0), 0.01f},
      {Quaternion::euler(30, 40, 50), Quaternion::euler(30, 40, 50), 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Quaternion::angle(c.a, c.b), c.degrees, 1e-3f);
    EXPECT_NEAR(Quaternion::angle(c.b, c.a), c.degrees, 1e-3f);
  }
}

TEST(QuaternionAlgebra, InverseUndoesAndProductComposes) {
  const Quaternion q = Quaternion::euler(33, -71, 12);
  const Vector3 v{1.5f, -2, 0.25f};
  EXPECT_TRUE(sameRotation(q * Quaternion::inverse(q), Quaternion::identity()));
  EXPECT_TRUE(near(Quaternion::inverse(q) * (q * v), v));
  const Quaternion r = Quaternion::euler(0, 90, 0);
  const Quaternion p = Quaternion::euler(90, 0, 0);
  EXPECT_TRUE(near((r * p) * v, r * (p * v)));
  // The order shows in the result. r * p pitches forward to down, which yaw leaves alone; p * r
  // yaws forward to right, which pitch leaves alone.
  EXPECT_TRUE(near((r * p) * Vector3::forward(), Vector3::down()));
  EXPECT_TRUE(near((p * r) * Vector3::forward(), Vector3::right()));
}

TEST(QuaternionAlgebra, ConvertsToAngleAndAxis) {
  float deg = 0;
  Vector3 axis;
  // The axis has length 2 and has to come back as a unit vector, with the angle unaffected by that
  // length.
  Quaternion::angleAxis(70, {0, 2, 0}).toAngleAxis(deg, axis);
  EXPECT_NEAR(deg, 70.0f, 1e-3f);
  EXPECT_TRUE(near(axis, Vector3::up()));
  // The outputs still hold 70 and up from the call above, so the checks below show that both are
  // overwritten. Without a turn no axis is defined, and right is the fixed answer.
  Quaternion::identity().toAngleAxis(deg, axis);
  EXPECT_EQ(deg, 0.0f);
  EXPECT_EQ(axis, Vector3::right());
  EXPECT_EQ(Quaternion::angleAxis(45, Vector3::zero()), Quaternion::identity());
  EXPECT_EQ((Quaternion{0, 0, 0, 0}).normalized(), Quaternion::identity());
}

TEST(Matrix4x4Transform, TrsMapsLocalPointsAndInvertsBack) {
  const Vector3 position{3, -1, 7};
  const Quaternion rotation = Quaternion::euler(20, 135, -10);
  const Vector3 scale{2, 0.5f, 3};
  const Matrix4x4 m = Matrix4x4::trs(position, rotation, scale);
  const Vector3 local{1, 2, -0.5f};

  // Scale comes first, then rotation, then translation. The scaled point is (2, 1, -1.5) before it
  // is rotated and moved.
  EXPECT_TRUE(near(m.multiplyPoint3x4(local), position + rotation * Vector3::scale(scale, local)));
  EXPECT_TRUE(near(m.multiplyPoint(local), position + rotation * Vector3::scale(scale, local)));
  // A vector is a direction, so the translation must not reach it, while the scale still does.
  EXPECT_TRUE(near(m.multiplyVector(local), rotation * Vector3::scale(scale, local)));
  EXPECT_EQ(m.getPosition(), position);
  EXPECT_EQ(m.column(3), (Vector4{3, -1, 7, 1}));
  // Storage is column by column: row 0 of column 3 is element 3 * 4 + 0 = 12. Code that hands the
  // raw array elsewhere depends on this layout.
  EXPECT_EQ(m.m[12], position.x);
  EXPECT_EQ(m(0, 3), position.x);

  const Matrix4x4 inv = m.inverse();
  EXPECT_TRUE(near(inv.multiplyPoint3x4(m.multiplyPoint3x4(local)), local));
  const Matrix4x4 product = inv * m;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) EXPECT_NEAR(product(row, col), row == col ? 1.0f : 0.0f, 1e-5f);
  }
  // Rotation and translation leave the determinant alone, so it is the product of the scales: 2 *
  // 0.5 * 3 = 3.
  EXPECT_NEAR(m.determinant(), 3.0f, 1e-4f);
}

TEST(Matrix4x4Transform, ComposesRightToLeft) {
  const Matrix4x4 a = Matrix4x4::translate({0, 0, 5});
  const Matrix4x4 b = Matrix4x4::rotate(Quaternion::euler(0, 90, 0));
  // The right factor acts first. Here forward turns to (1, 0, 0) and then moves to (1, 0, 5); in
  // the swapped product it moves to (0, 0, 6) first and the turn takes it to (6, 0, 0).
  EXPECT_TRUE(near((a * b).multiplyPoint3x4(Vector3::forward()), {1, 0, 5}));
  EXPECT_TRUE(near((b * a).multiplyPoint3x4(Vector3::forward()), {6, 0, 0}));
  EXPECT_TRUE(near(Matrix4x4::scale({2, 3, 4}).multiplyPoint3x4(Vector3::one()), {2, 3, 4}));
  EXPECT_EQ(Matrix4x4::identity() * b, b);

  const Matrix4x4 t = b.transpose();
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) EXPECT_EQ(t(row, col), b(col, row));
  }
  // Flattening Y makes the determinant zero, so no inverse exists and a default-constructed matrix
  // is returned. Callers get no other signal here.
  EXPECT_EQ(Matrix4x4::scale({1, 0, 1}).inverse(), Matrix4x4{});
}

TEST(Matrix4x4Projection, PerspectiveMapsTheFrustumToClipSpace) {
  const float aspect = 16.0f / 9.0f;
  const Matrix4x4 p = Matrix4x4::perspective(60, aspect, 0.5f, 100);
  // The near plane at 0.5 maps to depth -1 and the far plane at 100 to 1, with visible points at
  // positive z.
  EXPECT_NEAR(p.multiplyPoint({0, 0, 0.5f}).z, -1.0f, 1e-5f);
  EXPECT_NEAR(p.multiplyPoint({0, 0, 100}).z, 1.0f, 1e-4f);
  const float z = 10.0f;
  // The 60 degrees are the full vertical field of view, so half of it gives the top edge: 10 *
  // tan(30) is about 5.77. Multiplied by the aspect ratio, the right edge is at about 10.26, and
  // that corner has to land on (1, 1).
  const float halfHeight = z * std::tan(30.0f * mathf::Deg2Rad);
  const Vector3 corner = p.multiplyPoint({halfHeight * aspect, halfHeight, z});
  EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
  EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
  EXPECT_GT(corner.z, -1.0f);
  EXPECT_LT(corner.z, 1.0f);
  // The sign of w tells points ahead of the camera from points behind it, which the divided
  // coordinates alone can't do.
  EXPECT_GT((p * Vector4{0, 0, z, 1}).w, 0.0f);
  EXPECT_LT((p * Vector4{0, 0, -z, 1}).w, 0.0f);
}

TEST(Matrix4x4Projection, LookAtViewSeesTheTargetAhead) {
  const Vector3 eye{0, 10, -10};
  const Vector3 target{0, 0, 0};
  const Matrix4x4 view = Matrix4x4::lookAt(eye, target, Vector3::up());
  // The target ends up straight ahead on +Z, at its distance from the eye: the square root of 200,
  // about 14.14.
  EXPECT_TRUE(near(view.multiplyPoint3x4(target), {0, 0, Vector3::distance(eye, target)}));
  EXPECT_TRUE(near(view.multiplyPoint3x4(eye), Vector3::zero()));

  // A view matrix is the inverse of the camera's own placement. The probe point lies off the
  // viewing axis, so a mirrored or rolled view would not match.
  const Matrix4x4 camera = Matrix4x4::trs(eye, Quaternion::lookRotation(target - eye, Vector3::up()), Vector3::one());
  EXPECT_TRUE(near(view.multiplyPoint3x4({4, 1, 2}), camera.inverse().multiplyPoint3x4({4, 1, 2})));

  const Matrix4x4 clip = Matrix4x4::perspective(60, 1.5f, 0.3f, 1000) * view;
  const Vector3 centre = clip.multiplyPoint(target);
  EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
  EXPECT_GT(centre.z, -1.0f);
  EXPECT_LT(centre.z, 1.0f);
  EXPECT_GT(clip.multiplyPoint({1, 0, 0}).x, 0.0f);  // world +X is screen right
  EXPECT_GT(clip.multiplyPoint({0, 1, 0}).y, 0.0f);  // world up is screen up

  // The view direction is parallel to up here, the same degenerate case as in the look rotation
  // tests, and the target still has to appear 20 units ahead.
  const Matrix4x4 straightDown = Matrix4x4::lookAt({0, 20, 0}, Vector3::zero(), Vector3::up());
  EXPECT_TRUE(near(straightDown.multiplyPoint3x4(Vector3::zero()), {0, 0, 20}));
}

TEST(Matrix4x4Projection, OrthoMapsTheBoxToTheUnitCube) {
  // The arguments are left, right, bottom, top, near and far. Opposite corners go to -1 and 1, and
  // the midpoint, ((-4 + 6) / 2, (-2 + 3) / 2, (1 + 11) / 2) = (1, 0.5, 6), goes to the origin.
  const Matrix4x4 o = Matrix4x4::ortho(-4, 6, -2, 3, 1, 11);
  EXPECT_TRUE(near(o.multiplyPoint({-4, -2, 1}), {-1, -1, -1}));
  EXPECT_TRUE(near(o.multiplyPoint({6, 3, 11}), {1, 1, 1}));
  EXPECT_TRUE(near(o.multiplyPoint({1, 0.5f, 6}), {0, 0, 0}));
}

}  // namespace
}  // namespace engine
