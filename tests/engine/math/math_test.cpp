/*
 * Checks the math library against hand-worked results, mostly through tables of inputs and
 * expected values run by one loop. The tests go from scalar helpers and damping through vectors,
 * boxes, planes, rectangles and colours to animation curves. Exact comparison is used where a
 * result must come out unchanged or is exact in floating point, and a small tolerance where
 * rounding is expected. Much of the weight lies on edge cases: zero lengths, equal ends, angles
 * across 360, touching borders and times outside a curve. The tests share no state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math.h"

namespace engine {
namespace {

// Compares by the distance between the two points, not per component. A NaN in either vector makes
// the comparison false, so it counts as a failure.
testing::AssertionResult near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  if (Vector3::distance(actual, expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                     << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

struct ScalarCase {
  const char* name;
  // A function pointer lets one table hold helpers that share this signature. The name is carried
  // along only for the failure message.
  float (*f)(float, float);
  float a;
  float b;
  float expected;
};

TEST(Mathf, TwoArgumentHelpers) {
  // repeat stays in the range from 0 up to the length even for negative input: -1 with length 3
  // gives 2, and length 0 gives 0 instead of NaN. pingPong runs back after the length, so 3 with
  // length 2 gives 1. deltaAngle answers above -180 and up to 180: 0 to 181 is -179, and both half
  // turns come out as +180.
  const ScalarCase cases[] = {
      {"repeat", mathf::repeat, 0.0f, 3.0f, 0.0f},
      {"repeat", mathf::repeat, 7.5f, 3.0f, 1.5f},
      {"repeat", mathf::repeat, -1.0f, 3.0f, 2.0f},
      {"repeat", mathf::repeat, -3.0f, 3.0f, 0.0f},
      {"repeat", mathf::repeat, 725.0f, 360.0f, 5.0f},
      {"repeat", mathf::repeat, 5.0f, 0.0f, 0.0f},
      {"pingPong", mathf::pingPong, 0.5f, 2.0f, 0.5f},
      {"pingPong", mathf::pingPong, 2.0f, 2.0f, 2.0f},
      {"pingPong", mathf::pingPong, 3.0f, 2.0f, 1.0f},
      {"pingPong", mathf::pingPong, 4.5f, 2.0f, 0.5f},
      {"pingPong", mathf::pingPong, -0.5f, 2.0f, 0.5f},
      {"deltaAngle", mathf::deltaAngle, 10.0f, 30.0f, 20.0f},
      {"deltaAngle", mathf::deltaAngle, 350.0f, 10.0f, 20.0f},
      {"deltaAngle", mathf::deltaAngle, 10.0f, 350.0f, -20.0f},
      {"deltaAngle", mathf::deltaAngle, 0.0f, 180.0f, 180.0f},
      {"deltaAngle", mathf::deltaAngle, 180.0f, 0.0f, 180.0f},
      {"deltaAngle", mathf::deltaAngle, 0.0f, -180.0f, 180.0f},
      {"deltaAngle", mathf::deltaAngle, 0.0f, 181.0f, -179.0f},
      {"deltaAngle", mathf::deltaAngle, 720.0f, -30.0f, -30.0f},
  };
  for (const ScalarCase& c : cases) {
    EXPECT_NEAR(c.f(c.a, c.b), c.expected, 1e-4f) << c.name << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(Mathf, InterpolationClampsAndInverts) {
  struct Case {
    float a, b, t, lerped, unclamped;
  };
  // t = -1 between 0 and 10 is held at 0 by lerp but runs on to -10 in lerpUnclamped. The last
  // case has equal ends, which must return that value for any t.
  const Case cases[] = {
      {0, 10, 0.25f, 2.5f, 2.5f}, {0, 10, -1, 0, -10}, {0, 10, 2, 10, 20}, {5, -5, 0.5f, 0, 0}, {3, 3, 0.7f, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(mathf::lerp(c.a, c.b, c.t), c.lerped);
    EXPECT_FLOAT_EQ(mathf::lerpUnclamped(c.a, c.b, c.t), c.unclamped);
  }
  EXPECT_FLOAT_EQ(mathf::inverseLerp(10, 20, 12.5f), 0.25f);
  // The ends may be given in falling order: (12.5 - 20) / (10 - 20) = 0.75.
  EXPECT_FLOAT_EQ(mathf::inverseLerp(20, 10, 12.5f), 0.75f);
  EXPECT_FLOAT_EQ(mathf::inverseLerp(10, 20, 30), 1.0f);
  EXPECT_FLOAT_EQ(mathf::inverseLerp(10, 20, 0), 0.0f);
  // Equal ends would mean dividing by zero, and the answer is defined as 0.
  EXPECT_FLOAT_EQ(mathf::inverseLerp(4, 4, 4), 0.0f);
  // The short way from 350 to 10 is +20, and half of it gives 360. The result is not wrapped back
  // to 0.
  EXPECT_FLOAT_EQ(mathf::lerpAngle(350, 10, 0.5f), 360.0f);
  // Here the short way is -20, so a quarter of it leads from 10 down to 5.
  EXPECT_FLOAT_EQ(mathf::lerpAngle(10, 350, 0.25f), 5.0f);
  EXPECT_FLOAT_EQ(mathf::lerpAngle(0, 90, 3), 90.0f);
  EXPECT_EQ(mathf::clamp(5, 0, 3), 3);
  EXPECT_EQ(mathf::clamp(-2, 0, 3), 0);
  EXPECT_FLOAT_EQ(mathf::clamp(1.5f, 0.0f, 3.0f), 1.5f);
  EXPECT_FLOAT_EQ(mathf::clamp01(-0.1f), 0.0f);
}

TEST(Mathf, MoveTowardsNeverPassesTheTarget) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  // A step larger than the gap lands exactly on the target, as with 30 towards 10. The step is a
  // size without a sign, so moving down from 10 by 4 gives 6.
  const Case linear[] = {{0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 4, 6}, {5, 5, 1, 5}, {0, -1, 0.25f, -0.25f}};
  for (const Case& c : linear) EXPECT_FLOAT_EQ(mathf::moveTowards(c.current, c.target, c.maxDelta), c.expected);
  // The angular version takes the short way, so 350 towards 10 passes through 355. A step that
  // covers the gap returns the target as it was given, 10 and not 370.
  const Case angular[] = {{350, 10, 5, 355}, {350, 10, 50, 10}, {10, 350, 5, 5}, {0, 90, 90, 90}};
  for (const Case& c : angular) EXPECT_FLOAT_EQ(mathf::moveTowardsAngle(c.current, c.target, c.maxDelta), c.expected);
}

TEST(Mathf, RoundsHalvesToEven) {
  struct Case {
    float in;
    int out;
  };
  // A half goes to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Rounding
  // halves away from zero would give 1 and 3 for the first and last of these.
  const Case cases[] = {{0.5f, 0},  {1.5f, 2},   {2.5f, 2},   {3.5f, 4},  {-0.5f, 0}, {-1.5f, -2},
                        {-2.5f, -2}, {2.4f, 2},  {2.6f, 3},   {-2.6f, -3}, {12.4f, 12}, {7.0f, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(mathf::roundToInt(c.in), c.out) << c.in;
    // For -0.5 the float result may be negative zero, which still compares equal to 0.
    EXPECT_EQ(mathf::round(c.in), static_cast<float>(c.out)) << c.in;
  }
  // Floor goes down, not towards zero: a plain cast would give -1.
  EXPECT_EQ(mathf::floorToInt(-1.2f), -2);
  EXPECT_EQ(mathf::floorToInt(1.8f), 1);
  EXPECT_EQ(mathf::ceilToInt(-1.8f), -1);
  EXPECT_EQ(mathf::ceilToInt(1.2f), 2);
}

TEST(Mathf, SignAndApproximately) {
  // Zero counts as positive, so sign never answers 0 here.
  EXPECT_EQ(mathf::sign(0.0f), 1.0f);
  EXPECT_EQ(mathf::sign(3.0f), 1.0f);
  EXPECT_EQ(mathf::sign(-0.001f), -1.0f);
  struct Case {
    float a, b;
    bool same;
  };
  // The tolerance grows with the size of the numbers: a difference of 0.5 passes at a million,
  // while 0.0001 is too much at 1. Near zero a small fixed tolerance remains, so 5e-7 passes and
  // 1e-5 does not.
  const Case cases[] = {
      {1.0f, 1.0f, true},           {1.0f, 1.0f + 1e-7f, true}, {1.0f, 1.0001f, false}, {0.0f, 5e-7f, true},
      {0.0f, 1e-5f, false},         {1e6f, 1e6f + 0.5f, true},  {1e6f, 1e6f + 2.0f, false},
      {-3.0f, -3.0f - 1e-6f, true}, {-3.0f, 3.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(mathf::approximately(c.a, c.b), c.same) << c.a << " vs " << c.b;
  EXPECT_TRUE(mathf::isFinite(1.0f));
  EXPECT_FALSE(mathf::isFinite(mathf::Infinity));
  // One bad component is enough to make the vector not finite.
  EXPECT_FALSE(mathf::isFinite(Vector3{0, std::nanf(""), 0}));
  EXPECT_TRUE(mathf::isFinite(Vector3{1, 2, 3}));
}

TEST(SmoothDamp, ConvergesWithoutOvershoot) {
  float value = 0;
  float velocity = 0;
  float previous = value;
  for (int frame = 0; frame < 300; ++frame) {
    // The velocity is passed by reference and carries the motion from one frame to the next, so it
    // must be kept together with the value. 300 frames at 1/60 are 5 seconds.
    value = mathf::smoothDamp(value, 10, velocity, 0.3f, 1.0f / 60.0f);
    ASSERT_GE(value, previous);
    ASSERT_LE(value, 10.0f);
    previous = value;
  }
  EXPECT_NEAR(value, 10.0f, 1e-2f);

  // Arriving fast, the spring stops at the target instead of swinging past it.
  value = 9;
  // At this speed a step of 0.1 s would cover up to 50 units with only 1 left to go. The value
  // must then be exactly the target and the velocity exactly 0, or the next frame would carry on
  // past it.
  velocity = 500;
  value = mathf::smoothDamp(value, 10, velocity, 0.3f, 0.1f);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(velocity, 0.0f);
}

TEST(SmoothDamp, RespectsMaxSpeedAndStandsStillWithoutTime) {
  float velocity = 0;
  float value = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const float next = mathf::smoothDamp(value, 100, velocity, 0.1f, 0.1f, 5);
    // The limit is 5 units per second, so one step of 0.1 s may move at most 0.5. The small extra
    // allows for rounding.
    EXPECT_LE(next - value, 5 * 0.1f + 1e-4f);
    value = next;
  }
  velocity = 3;
  // With no time passed, neither the value nor the velocity may change. Dividing by the zero time
  // step would spoil both.
  EXPECT_EQ(mathf::smoothDamp(4, 10, velocity, 0.3f, 0), 4.0f);
  EXPECT_EQ(velocity, 3.0f);
  // Angles go the short way round: from 350 up through 360 towards 10, not down.
  velocity = 0;
  float angle = 350;
  for (int frame = 0; frame < 120; ++frame) angle = mathf::smoothDampAngle(angle, 10, velocity, 0.2f, 1.0f / 30.0f);
  // 350 plus the short way of 20 is 370. The angle runs on past 360 and is not wrapped to 10.
  EXPECT_NEAR(angle, 370.0f, 1e-2f);
}

TEST(SmoothDamp, VectorVersionConvergesWithoutOvershoot) {
  const Vector3 target{4, -2, 8};
  Vector3 value;
  Vector3 velocity;
  for (int frame = 0; frame < 300; ++frame) {
    value = Vector3::smoothDamp(value, target, velocity, 0.25f, 1.0f / 60.0f);
    // The product turns negative once the value lies beyond the target, seen along the target's
    // direction, so this is the vector form of the overshoot check.
    ASSERT_GE(Vector3::dot(target - value, target), 0.0f);
  }
  EXPECT_TRUE(near(value, target, 1e-2f));
  velocity = {0, 0, 0};
  EXPECT_EQ(Vector3::smoothDamp({1, 2, 3}, target, velocity, 0.2f, 0), (Vector3{1, 2, 3}));
}

TEST(Vector3Ops, ArithmeticAndAccess) {
  // The steps give (2, 3, 4), (4, 6, 8), (3, 5, 7) and (6, 10, 14). These numbers are exact in
  // floating point, so they can be compared with EXPECT_EQ.
  Vector3 v{1, 2, 3};
  v += {1, 1, 1};
  v *= 2;
  v -= Vector3::one();
  v /= 0.5f;
  EXPECT_EQ(v, (Vector3{6, 10, 14}));
  EXPECT_EQ(-v + v, Vector3::zero());
  EXPECT_EQ(2.0f * Vector3::one(), Vector3::one() * 2.0f);
  v[1] = -1;
  EXPECT_EQ(v[0], 6.0f);
  EXPECT_EQ(v[1], -1.0f);
  EXPECT_EQ(v[2], 14.0f);
  EXPECT_NE(v, Vector3::zero());
  // Widening a 2D vector sets z to 0.
  EXPECT_EQ(toVector3(Vector2{1, 2}), (Vector3{1, 2, 0}));
  EXPECT_EQ((Vector3{1, 2, 3}).xy(), (Vector2{1, 2}));
  EXPECT_EQ(toVector4({1, 2, 3}, 4), (Vector4{1, 2, 3, 4}));
  EXPECT_EQ((Vector4{1, 2, 3, 4}).xyz(), (Vector3{1, 2, 3}));
}

TEST(Vector3Ops, LengthsAndNormalization) {
  EXPECT_FLOAT_EQ((Vector3{3, 4, 12}).magnitude(), 13.0f);
  EXPECT_FLOAT_EQ((Vector3{3, 4, 12}).sqrMagnitude(), 169.0f);
  EXPECT_TRUE(near((Vector3{0, 0, 5}).normalized(), Vector3::forward()));
  // A vector this short has no reliable direction, so normalising gives zero instead of a unit
  // vector made of noise. The 2D and 4D versions follow the same rule.
  EXPECT_EQ((Vector3{1e-6f, 0, 0}).normalized(), Vector3::zero());
  EXPECT_EQ((Vector2{0, 5e-6f}).normalized(), Vector2::zero());
  EXPECT_EQ((Vector4{0, 0, 0, 1e-7f}).normalized(), Vector4::zero());
  Vector2 v2{3, 4};
  // normalize changes the vector itself, while normalized above returns a new one.
  v2.normalize();
  EXPECT_FLOAT_EQ(v2.x, 0.6f);
  EXPECT_FLOAT_EQ(Vector3::clampMagnitude({0, 10, 0}, 2).y, 2.0f);
  // A vector already within the limit comes back unchanged, not stretched to the limit.
  EXPECT_EQ(Vector3::clampMagnitude({0, 1, 0}, 2), Vector3::up());
  EXPECT_FLOAT_EQ(Vector2::clampMagnitude({0, -10}, 3).y, -3.0f);
}

TEST(Vector3Ops, AnglesFollowTheLeftHandedFrame) {
  // Right, up and forward follow each other in a cycle, so the cross product of two neighbours
  // gives the third. Swapping the arguments would flip the sign.
  EXPECT_EQ(Vector3::cross(Vector3::right(), Vector3::up()), Vector3::forward());
  EXPECT_EQ(Vector3::cross(Vector3::up(), Vector3::forward()), Vector3::right());
  struct Case {
    Vector3 from, to;
    float degrees;
  };
  // Length plays no part, so (1, 1, 0) and (2, 2, 0) are 0 degrees apart. A zero vector has no
  // angle, and 0 is returned in place of NaN.
  const Case cases[] = {
      {Vector3::forward(), Vector3::right(), 90}, {Vector3::forward(), Vector3::back(), 180},
      {{1, 1, 0}, {2, 2, 0}, 0},                  {{1, 0, 0}, {1, 1, 0}, 45},
      {Vector3::zero(), Vector3::up(), 0},        {Vector3::up(), Vector3::zero(), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Vector3::angle(c.from, c.to), c.degrees, 1e-4f);
  // The third argument is the axis that decides the sign: seen about up, turning from forward to
  // right is positive and to left negative.
  EXPECT_NEAR(Vector3::signedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::signedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-4f);
  EXPECT_NEAR(Vector2::angle({1, 0}, {0, -3}), 90.0f, 1e-4f);
  // In 2D a turn from x towards y is positive, so going to -y gives -90, while the plain angle
  // above has no sign.
  EXPECT_NEAR(Vector2::signedAngle({1, 0}, {0, -3}), -90.0f, 1e-4f);
  EXPECT_NEAR(Vector2::signedAngle({1, 0}, {-1, 1}), 135.0f, 1e-4f);
  EXPECT_EQ(Vector2::angle({0, 0}, {1, 0}), 0.0f);
}

TEST(Vector3Ops, ProjectionsReflectionAndSteps) {
  // The axis need not have unit length: the dot product 8 divided by the squared length 4 gives 2
  // times (0, 2, 0), which is (0, 4, 0).
  EXPECT_TRUE(near(Vector3::project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}));
  // Projecting on a zero vector would divide by zero and is defined as zero.
  EXPECT_EQ(Vector3::project({3, 4, 5}, Vector3::zero()), Vector3::zero());
  // What the projection leaves over: (3, 4, 5) minus (0, 4, 0).
  EXPECT_TRUE(near(Vector3::projectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5}));
  // The part along the normal is flipped and the rest stays, as when a falling ball bounces off
  // the floor.
  EXPECT_TRUE(near(Vector3::reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
  EXPECT_EQ(Vector2::reflect({1, -1}, Vector2::up()), (Vector2{1, 1}));
  EXPECT_EQ(Vector3::scale({1, 2, 3}, {4, 5, 6}), (Vector3{4, 10, 18}));
  EXPECT_EQ(Vector3::min({1, 5, 3}, {4, 2, 6}), (Vector3{1, 2, 3}));
  EXPECT_EQ(Vector3::max({1, 5, 3}, {4, 2, 6}), (Vector3{4, 5, 6}));
  EXPECT_TRUE(near(Vector3::moveTowards(Vector3::zero(), {0, 0, 10}, 4), {0, 0, 4}));
  EXPECT_EQ(Vector3::moveTowards(Vector3::zero(), {0, 0, 10}, 40), (Vector3{0, 0, 10}));
  // With no distance to go there is no direction to divide out, and the point must simply stay.
  EXPECT_EQ(Vector2::moveTowards({1, 1}, {1, 1}, 0), (Vector2{1, 1}));
  EXPECT_EQ(Vector3::lerp(Vector3::zero(), Vector3::one(), 3), Vector3::one());
  EXPECT_EQ(Vector3::lerpUnclamped(Vector3::zero(), Vector3::one(), 3), 3.0f * Vector3::one());
  EXPECT_EQ(Vector2::lerp({0, 0}, {2, 4}, -1), Vector2::zero());
  // The differences are 0, 3 and 4, so the distance is 5.
  EXPECT_FLOAT_EQ(Vector3::distance({1, 1, 1}, {1, 4, 5}), 5.0f);
  EXPECT_TRUE(Vector3::approximately({1, 2, 3}, {1, 2, 3.000001f}));
  EXPECT_FALSE(Vector3::approximately({1, 2, 3}, {1, 2, 3.001f}));
}

TEST(BoundsQueries, ClosestPointAndDistance) {
  // The arguments are the centre and the full size, not the half size, so y runs from 1 - 1 = 0 to
  // 1 + 1 = 2.
  const Bounds box({0, 1, 0}, {2, 2, 4});
  EXPECT_EQ(box.min(), (Vector3{-1, 0, -2}));
  EXPECT_EQ(box.max(), (Vector3{1, 2, 2}));
  EXPECT_EQ(box.size(), (Vector3{2, 2, 4}));
  struct Case {
    Vector3 p, closest;
    float sqrDistance;
  };
  // The closest point is found by holding each coordinate within the box: (3, 4, 5) becomes (1, 2,
  // 2), off by 2, 2 and 3, which makes 17. A point inside is its own closest point.
  const Case cases[] = {
      {{0.5f, 1.5f, -1}, {0.5f, 1.5f, -1}, 0}, {{5, 1, 0}, {1, 1, 0}, 16},     {{0, -3, 1}, {0, 0, 1}, 9},
      {{3, 4, 5}, {1, 2, 2}, 4 + 4 + 9},      {{1, 2, 2}, {1, 2, 2}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box.closestPoint(c.p), c.closest);
    EXPECT_FLOAT_EQ(box.sqrDistance(c.p), c.sqrDistance);
    // A squared distance of 0 must mean the same as being contained, so the border belongs to the
    // box, as the corner case (1, 2, 2) shows.
    EXPECT_EQ(box.contains(c.p), c.sqrDistance == 0);
  }
}

TEST(BoundsQueries, IntersectRay) {
  const Bounds box({0, 0, 10}, {2, 2, 2});
  struct Case {
    Ray ray;
    bool hit;
    float distance;
  };
  // The box spans 9 to 11 in z. Distances are in world units even if the given direction is
  // longer: (3, 0, 0) from x = -5 reaches x = -1 after 4. A ray that starts inside hits at 0, and
  // one that runs along an edge still hits. The diagonal from (3, 0, 7) enters after 2 steps of
  // length sqrt(2), while the one from (3, 0, 0) has left the x range before it reaches z = 9.
  const Case cases[] = {
      {Ray({0, 0, 0}, {0, 0, 1}), true, 9},        {Ray({0, 0, 0}, {0, 0, -1}), false, 0},
      {Ray({0, 5, 0}, {0, 0, 1}), false, 0},       {Ray({0, 0, 10}, {1, 0, 0}), true, 0},
      {Ray({-5, 0, 10}, {3, 0, 0}), true, 4},      {Ray({0, 10, 10}, {0, -1, 0}), true, 9},
      {Ray({1, 1, 0}, {0, 0, 1}), true, 9},        {Ray({3, 0, 7}, {-1, 0, 1}), true, 2 * std::sqrt(2.0f)},
      {Ray({3, 0, 0}, {-1, 0, 1}), false, 0},
  };
  for (const Case& c : cases) {
    float distance = -1;
    SCOPED_TRACE(testing::Message() << "ray from (" << c.ray.origin.x << ", " << c.ray.origin.y << ", "
                                    << c.ray.origin.z << ")");
    ASSERT_EQ(box.intersectRay(c.ray, distance), c.hit);
    // On a miss the distance has no agreed value, so it is not compared.
    if (c.hit) {
      EXPECT_NEAR(distance, c.distance, 1e-4f);
    }
  }
}

TEST(BoundsQueries, GrowAndOverlap) {
  Bounds box({0, 0, 0}, {2, 2, 2});
  // Only the side facing the point moves: the maximum x goes from 1 to 3 and the minimum stays.
  box.encapsulate(Vector3{3, 0, 0});
  EXPECT_EQ(box.min(), (Vector3{-1, -1, -1}));
  EXPECT_EQ(box.max(), (Vector3{3, 1, 1}));
  box.encapsulate(Bounds({0, 5, 0}, {1, 1, 1}));
  EXPECT_EQ(box.max(), (Vector3{3, 5.5f, 1}));
  // The amount is added to the full size, so each side moves out by 1.
  box.expand(2);
  EXPECT_EQ(box.min(), (Vector3{-2, -2, -2}));
  EXPECT_TRUE(box.intersects(Bounds({4, 0, 0}, {2, 2, 2})));   // touching
  // After the growth the box ends at x = 4, and this one begins at 4.5.
  EXPECT_FALSE(box.intersects(Bounds({5, 0, 0}, {1, 1, 1})));
  EXPECT_TRUE(Bounds::fromMinMax({0, 0, 0}, {2, 4, 6}) == Bounds({1, 2, 3}, {2, 4, 6}));
}

TEST(PlaneRaycast, PicksTheGroundUnderAScreenRay) {
  // Built from a normal and a point on the plane, here the level y = 0.5.
  const Plane ground(Vector3::up(), Vector3{0, 0.5f, 0});
  float enter = 0;
  // The ray has to drop 10 units at 2 per step, so 5 steps of (1, -2, 1) lead to (7, 0.5, 2).
  const Ray ray({2, 10.5f, -3}, {1, -2, 1});
  ASSERT_TRUE(ground.raycast(ray, enter));
  EXPECT_TRUE(near(ray.getPoint(enter), {7, 0.5f, 2}));
  EXPECT_FALSE(ground.raycast(Ray({0, 3, 0}, Vector3::forward()), enter));
  // A parallel ray never meets the plane, and enter is set to 0.
  EXPECT_EQ(enter, 0.0f);
  EXPECT_FALSE(ground.raycast(Ray({0, 3, 0}, Vector3::up()), enter));
  // The plane lies behind this ray. enter then holds the negative distance, so callers must look
  // at the return value before using it.
  EXPECT_LT(enter, 0.0f);
  EXPECT_FLOAT_EQ(ground.getDistanceToPoint({4, 3, 1}), 2.5f);
  EXPECT_TRUE(ground.getSide({0, 1, 0}));
  EXPECT_TRUE(near(ground.closestPointOnPlane({4, 3, 1}), {4, 0.5f, 1}));
  // The constructor normalised the direction, so enter is a real distance.
  EXPECT_FLOAT_EQ(ray.direction.magnitude(), 1.0f);
}

TEST(RectAndColor, ContainmentOverlapAndBlending) {
  const Rect r = Rect::minMaxRect(0, 0, 4, 2);
  EXPECT_EQ(r, (Rect{0, 0, 4, 2}));
  EXPECT_EQ(r.center(), (Vector2{2, 1}));
  EXPECT_EQ(r.size(), (Vector2{4, 2}));
  EXPECT_TRUE(r.contains({0, 0}));
  // The lower edges belong to the rectangle and the upper ones do not, so a point on a shared
  // border belongs to only one of two neighbours.
  EXPECT_FALSE(r.contains({4, 1}));
  EXPECT_FALSE(r.contains({-0.1f, 1}));
  EXPECT_TRUE(r.overlaps({3, 1, 5, 5}));
  // Sharing only the edge at x = 4 is not an overlap.
  EXPECT_FALSE(r.overlaps({4, 0, 1, 1}));

  EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 2), Color::white());
  EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
  // Without clamping, alpha runs past 1 along with the colour.
  EXPECT_EQ(Color::lerpUnclamped(Color::clear(), Color::red(), 2), (Color{2, 0, 0, 2}));
  EXPECT_EQ(Color::red() * Color::gray(), (Color{0.5f, 0, 0, 1}));
  // Subtraction covers alpha too, so two opaque colours give alpha 0.
  EXPECT_EQ(Color::white() - Color::cyan(), (Color{1, 0, 0, 0}));
  EXPECT_EQ(Color::grey(), Color::gray());
  // Alpha is 1 when left out.
  EXPECT_EQ((Color{0.2f, 0.4f, 0.6f}).a, 1.0f);
}

TEST(AnimationCurveEval, HermiteBetweenTwoKeys) {
  struct Case {
    // Each key is time, value, incoming slope and outgoing slope.
    Keyframe k0, k1;
    float t, expected;
  };
  // With flat slopes the curve is 3t² - 2t³, which at 0.25 gives 0.1875 - 0.03125 = 0.15625.
  // Slopes are per second, so they are multiplied by the length of the interval. An infinite slope
  // makes a step: the value stays at 1 until the next key.
  const Case cases[] = {
      {{0, 0, 0, 0}, {1, 1, 0, 0}, 0.5f, 0.5f},
      {{0, 0, 0, 0}, {1, 1, 0, 0}, 0.25f, 0.15625f},
      // Slopes +2 and -2 over a 2 s interval give a hump reaching 1 at the middle.
      {{0, 0, 0, 2}, {2, 0, -2, 0}, 1.0f, 1.0f},
      {{0, 0, 0, 2}, {2, 0, -2, 0}, 0.5f, 0.75f},
      {{0, 1, 0, mathf::Infinity}, {1, 3, 0, 0}, 0.9f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AnimationCurve({c.k0, c.k1}).evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
  }
}

TEST(AnimationCurveEval, BuildersAndKeys) {
  // From (1, 2) to (3, 6) the slope is 2. Outside the keys the end values are held.
  const AnimationCurve line = AnimationCurve::linear(1, 2, 3, 6);
  for (float t : {1.0f, 1.3f, 2.0f, 2.9f, 3.0f}) EXPECT_NEAR(line.evaluate(t), 2 + (t - 1) * 2, 1e-5f) << t;
  EXPECT_FLOAT_EQ(line.evaluate(0), 2.0f);
  EXPECT_FLOAT_EQ(line.evaluate(10), 6.0f);

  const AnimationCurve ease = AnimationCurve::easeInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.evaluate(0.25f), 0.15625f, 1e-5f);
  EXPECT_NEAR(ease.evaluate(0.5f), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(AnimationCurve::constant(0, 5, 3).evaluate(2.2f), 3.0f);
  // Both ends at the same time leave a single key, because two keys may not share a time.
  EXPECT_EQ(AnimationCurve::linear(2, 1, 2, 9).length(), 1);

  // A curve without keys gives 0, and one with a single key gives its value at any time.
  EXPECT_EQ(AnimationCurve().evaluate(3), 0.0f);
  EXPECT_EQ(AnimationCurve({{4, 7}}).evaluate(-100), 7.0f);

  // The constructor sorts the keys by time, which evaluation needs.
  AnimationCurve curve({{2, 20}, {0, 0}});
  EXPECT_EQ(curve.keys.front().time, 0.0f);
  // addKey returns the index where the key ended up, or -1 if that time is already taken. The
  // refused 99 must not replace the 5, as the last check shows.
  EXPECT_EQ(curve.addKey(1, 5), 1);
  EXPECT_EQ(curve.addKey(3, 30), 3);
  EXPECT_EQ(curve.addKey(-1, -10), 0);
  EXPECT_EQ(curve.addKey(1, 99), -1);
  ASSERT_EQ(curve.length(), 5);
  for (int i = 1; i < curve.length(); ++i) EXPECT_LT(curve.keys[i - 1].time, curve.keys[i].time);
  EXPECT_FLOAT_EQ(curve.evaluate(1), 5.0f);
}

TEST(AnimationCurveEval, WrapModesOutsideTheKeys) {
  struct Case {
    WrapMode pre, post;
    float t, expected;
  };
  // The base curve is a line from (0, 0) to (2, 1).
  const Case cases[] = {
      {WrapMode::Clamp, WrapMode::Clamp, -1, 0},        {WrapMode::Clamp, WrapMode::Clamp, 3, 1},
      {WrapMode::Once, WrapMode::ClampForever, 30, 1},  {WrapMode::ClampForever, WrapMode::Once, -30, 0},
      {WrapMode::Clamp, WrapMode::Loop, 2.5f, 0.25f},   {WrapMode::Clamp, WrapMode::Loop, 5, 0.5f},
      {WrapMode::Loop, WrapMode::Clamp, -0.5f, 0.75f},  {WrapMode::Loop, WrapMode::Clamp, 2.5f, 1},
      {WrapMode::Clamp, WrapMode::PingPong, 2.5f, 0.75f}, {WrapMode::Clamp, WrapMode::PingPong, 4.5f, 0.25f},
      {WrapMode::PingPong, WrapMode::Clamp, -0.5f, 0.25f}, {WrapMode::Clamp, WrapMode::PingPong, 1, 0.5f},
  };
  // On this line the value is half the time. Loop takes 2.5 back to 0.5, giving 0.25, and -0.5 to
  // 1.5, giving 0.75. PingPong mirrors instead: 2.5 becomes 1.5, giving 0.75. Each mode acts on
  // its own side only, so a Loop before the keys leaves 2.5 held at 1.
  for (const Case& c : cases) {
    AnimationCurve curve = AnimationCurve::linear(0, 0, 2, 1);
    curve.preWrapMode = c.pre;
    curve.postWrapMode = c.post;
    EXPECT_NEAR(curve.evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
  }
}

}  // namespace
}  // namespace engine
