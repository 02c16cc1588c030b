/*
 * Runs a scene's Bullet simulation and keeps it matched to the engine's transforms, colliders and
 * bodies. Sync pushes pending changes into Bullet, colliders first because they decide what a
 * body's shape is made of. Step syncs, simulates, writes dynamic poses back and turns trigger
 * contacts into enter and exit calls. Rays and sphere overlaps sync too, so they see moves made
 * since the last step. Trigger events pass through one queue, because handlers may remove
 * colliders while it is being delivered.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using physics_detail::kBodyTag;
using physics_detail::kColliderTag;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {

// Rays are cut to this length, so an infinite request still gives Bullet a finite end point.
constexpr float kMaxRayDistance = 1e5f;

// The tolerance is absolute for small values and relative above 1: 1000 and 1000.005 count as
// equal (limit 0.01), while 0.001 and 0.002 do not (limit 0.00001).
bool Near(float a, float b) { return std::abs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::abs(a), std::abs(b))); }
bool Near(const glm::vec3& a, const glm::vec3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
bool Near(const glm::quat& a, const glm::quat& b) {
  return std::abs(glm::dot(a, b)) >= 1.0f - 1e-9f;  // same rotation, either sign
}

/// What the pair filter needs to know about one Bullet object.
struct FilterInfo {
  LayerMask bits = 0;
  LayerMask meets = 0;
  const Rigidbody* body = nullptr;
  bool trigger = false;
  bool dynamic = false;
};

}  // namespace

/// Engine-side reading of Bullet objects: which collider or body each one stands for.
struct PhysicsAccess {
  // Reads the state applied at the last sync, not the collider's current settings, so the filter
  // agrees with what Bullet holds. A body reports the merged masks of its parts; an object with
  // neither tag gets empty masks and meets nothing.
  static FilterInfo Info(const btCollisionObject* object) {
    FilterInfo info;
    if (object->getUserIndex() == kColliderTag) {
      const auto* c = static_cast<const Collider*>(object->getUserPointer());
      info = {c->_layerBits, c->_collideMask, c->_body, c->_appliedTrigger, false};
    } else if (object->getUserIndex() == kBodyTag) {
      const auto* b = static_cast<const Rigidbody*>(object->getUserPointer());
      info = {b->_layerBits, b->_collideMask, b, false, !b->_kinematic};
    }
    return info;
  }

  /// The collider behind `object`; `childIndex` picks the part of a body's compound shape.
  static Collider* Resolve(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() == kColliderTag) return static_cast<Collider*>(object->getUserPointer());
    if (object->getUserIndex() != kBodyTag) return nullptr;
    const auto* b = static_cast<const Rigidbody*>(object->getUserPointer());
    const auto& children = b->_children;
    if (childIndex >= 0 && childIndex < static_cast<int>(children.size())) {
      return children[static_cast<std::size_t>(childIndex)];
    }
    // Without a usable index only a body with a single part is unambiguous; with several parts the
    // hit cannot be assigned, so the answer is null.
    return children.size() == 1 ? children.front() : nullptr;
  }

  static bool IsTriggerObject(const btCollisionObject* object) {
    return object->getUserIndex() == kColliderTag &&
           static_cast<const Collider*>(object->getUserPointer())->_appliedTrigger;
  }

  static bool Admits(const Collider& c, LayerMask mask, bool hitTriggers) {
    return (mask & Layers::MaskOf(c._appliedLayer)) != 0 && (hitTriggers || !c._appliedTrigger);
  }

  /// Whether a ray or overlap query may look at `object` at all (its parts are checked later).
  static bool MayAdmit(const btCollisionObject* object, LayerMask mask, bool hitTriggers) {
    const FilterInfo info = Info(object);
    return (info.bits & mask) != 0 && (hitTriggers || !info.trigger);
  }
};

namespace {

/// Broadphase gate: which pairs of Bullet objects get a narrow-phase test at all.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const FilterInfo a = PhysicsAccess::Info(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const FilterInfo b = PhysicsAccess::Info(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    // One direction is enough, since the layer matrix is symmetric.
    if ((a.meets & b.bits) == 0) return false;
    if (!a.body && !b.body) return false;  // static never meets static
    if (a.body == b.body) return false;    // parts of one body never meet each other
    if (!a.trigger && !b.trigger) return a.dynamic || b.dynamic;  // solid contact needs something to push
    return true;
  }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(LayerMask layerMask, bool triggers) : mask(layerMask), hitTriggers(triggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return PhysicsAccess::MayAdmit(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, hitTriggers);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = PhysicsAccess::Resolve(result.m_collisionObject, child);
    // Returning the fraction unchanged rejects this hit without shortening the ray, so it can
    // still find something behind a part that the mask leaves out.
    if (!c || !PhysicsAccess::Admits(*c, mask, hitTriggers)) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    collider = c;
    // Bullet may report the normal in the object's own frame; it is then turned by the object's
    // rotation.
    normal = normalInWorldSpace ? result.m_hitNormalLocal
                                : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    return result.m_hitFraction;
  }

  LayerMask mask;
  bool hitTriggers;
  Collider* collider = nullptr;
  btVector3 normal{0, 0, 0};
};

struct AabbCollector : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<const btCollisionObject*> objects;
};

/// Two colliders overlapping, the lower instance number first.
struct Pair {
  int idA = 0;
  int idB = 0;
  Collider* a = nullptr;
  Collider* b = nullptr;

  // Ordering by both ids lets UpdateTriggers compare last step's pairs with this step's in a
  // single merge pass, so both lists must stay sorted.
  friend bool operator<(const Pair& x, const Pair& y) {
    return x.idA != y.idA ? x.idA < y.idA : x.idB < y.idB;
  }
  friend bool operator==(const Pair& x, const Pair& y) { return x.idA == y.idA && x.idB == y.idB; }
};

Pair MakePair(Collider* x, Collider* y) {
  // Putting the lower id first makes the pair the same whichever way round Bullet reports it: ids
  // 7 and 3 become (3, 7).
  if (y->GetInstanceID() < x->GetInstanceID()) std::swap(x, y);
  return {x->GetInstanceID(), y->GetInstanceID(), x, y};
}

// A queued event holds Ref handles instead of plain pointers, because an earlier handler may
// destroy a collider before its event comes up; Flush skips the event when a handle yields null.
struct TriggerEvent {
  bool enter = false;
  bool cancelled = false;
  int idA = 0;
  int idB = 0;
  Ref<Collider> a;
  Ref<Collider> b;
};

void DeliverTo(Collider& self, Collider& other, bool enter) {
  GameObject& go = self.gameObject();
  // By index: a handler may add components to the object while we walk it.
  for (std::size_t i = 0; i < go.components().size(); ++i) {
    Component* c = go.components()[i].get();
    if (!c->lifeToken() || c->destroyPending()) continue;
    if (enter) {
      c->OnTriggerEnter(other);
    } else {
      c->OnTriggerExit(other);
    }
  }
}

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // The world keeps pointers to the four members above, so they must be declared first: that
  // builds them before it and destroys them after it.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  // Used by a body that has no solid colliders, so its Bullet object still has a shape to point
  // at.
  btEmptyShape emptyShape;

  std::vector<Collider*> colliders;  // registration order
  std::vector<Rigidbody*> bodies;    // registration order
  std::unordered_map<const GameObject*, Rigidbody*> bodyByObject;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;  // freed once no compound refers to them
  bool structureDirty = true;
  std::uint64_t layersVersion = 0;

  std::vector<Pair> overlaps;  // sorted
  std::vector<Pair> found;
  std::vector<TriggerEvent> events;
  std::vector<TriggerEvent> enterScratch;  // UpdateTriggers' enters, kept so a step allocates nothing
  // Set while Flush runs; together with deliverIndex it tells EndOverlaps which events have
  // already been handed out.
  bool delivering = false;
  std::size_t deliverIndex = 0;

  glm::vec3 gravity{0.0f};

  Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Static objects are refreshed by hand when they move; only awake ones every step.
    world.setForceUpdateAllAabbs(false);
  }

  // Starts at the collider's own object and climbs, so the nearest registered body wins over one
  // further up.
  Rigidbody* FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
      auto it = bodyByObject.find(&t->gameObject());
      if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
  }

  // Takes the collider out of its body's part list or out of Bullet, but keeps its shape and
  // object for reuse. The body's compound still points at the shape until it is rebuilt, so the
  // body is marked dirty here.
  void DetachCollider(Collider& c) {
    if (c._inCompound && c._body) {
      auto& children = c._body->_children;
      children.erase(std::remove(children.begin(), children.end(), &c), children.end());
      c._body->_shapeDirty = true;
    }
    if (c._inWorld) {
      world.removeCollisionObject(c._object.get());
      c._inWorld = false;
    }
    c._inCompound = false;
    c._body = nullptr;
  }

  // Gives the collider's pose in the body's frame, in world metres with no scale left to apply.
  // For a body at (10, 0, 0) turned 90 degrees about y, a collider centred at (10, 0, 2) lands at
  // (-2, 0, 0). The shortcut for a centred collider on the body's own object avoids rounding
  // noise.
  static void RelativePose(const Collider& c, const Rigidbody& b, glm::vec3& position, glm::quat& rotation) {
    if (&c.gameObject() == &b.gameObject() && c.center() == glm::vec3(0.0f)) {
      position = glm::vec3(0.0f);
      rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
      return;
    }
    const glm::quat inv = glm::inverse(b.transform().rotation());
    position = inv * (c.worldCenter() - b.transform().position());
    rotation = glm::normalize(inv * c.worldRotation());
  }

  // Brings one collider up to date in a fixed order: owning body, shape, filter, then pose. Later
  // steps depend on the earlier ones, since the body decides between compound and own object, and
  // a new shape or filter decides whether that has to be rebuilt. An unchanged collider leaves at
  // the first test.
  void SyncCollider(Collider& c, bool resolveAll) {
    Transform& t = c.transform();
    const std::uint64_t version = t.worldVersion();
    const bool moved = version != c._syncedVersion;
    if (!moved && !resolveAll && !c._paramsDirty && !c._filterDirty && !c._needsResolve) return;

    bool representationChanged = false;
    // The body a collider belongs to follows from its chain of parents and the bodies there:
    // only a new parent somewhere up the chain or a body coming or going can change it.
    if (resolveAll || c._needsResolve || t.lineage() != c._resolvedLineage) {
      c._resolvedLineage = t.lineage();
      Rigidbody* body = FindBody(c);
      const bool compound = body && !c._isTrigger;
      // A missing shape marks the first sync, which must count as a change even for a static
      // collider whose body and flags still equal their defaults.
      if (body != c._body || compound != c._inCompound || c._appliedTrigger != c._isTrigger || !c._shape) {
        DetachCollider(c);
        c._body = body;
        c._inCompound = compound;
        c._appliedTrigger = c._isTrigger;
        if (compound) {
          auto& children = body->_children;
          // Parts are kept in instance id order, so the compound's layout does not depend on the
          // order in which colliders were enabled.
          auto at = std::lower_bound(children.begin(), children.end(), &c, [](const Collider* x, const Collider* y) {
            return x->GetInstanceID() < y->GetInstanceID();
          });
          children.insert(at, &c);
          body->_shapeDirty = true;
        }
        representationChanged = true;
      }
      c._needsResolve = false;
    }

    const glm::vec3 dims = c.ShapeDimensions(t.lossyScale());
    bool shapeChanged = false;
    if (!c._shape || !Near(dims, c._appliedDims)) {
      // The old shape cannot be freed yet: the body's compound or the collider's own object may
      // still point at it. Sync frees it after all bodies have been rebuilt.
      if (c._shape) retiredShapes.push_back(std::move(c._shape));
      c._shape = c.CreateShape(dims);
      c._appliedDims = dims;
      shapeChanged = true;
    }
    c._paramsDirty = false;

    bool filterChanged = false;
    const int layer = c.gameObject().layer();
    if (c._filterDirty || layer != c._appliedLayer || representationChanged) {
      c._appliedLayer = layer;
      c._layerBits = Layers::MaskOf(layer);
      c._collideMask = Layers::CollisionMask(layer);
      c._filterDirty = false;
      filterChanged = true;
    }

    if (c._inCompound) {
      Rigidbody& b = *c._body;
      glm::vec3 position;
      glm::quat rotation;
      RelativePose(c, b, position, rotation);
      // The body's masks are merged from its parts, so a layer change on one part needs a rebuild
      // just as a new shape does.
      if (shapeChanged || filterChanged) b._shapeDirty = true;
      // A part that only moved within the body takes the cheaper path: its child transform is
      // updated and the body stays in Bullet.
      if (!Near(position, c._localPosition) || !Near(rotation, c._localRotation)) {
        c._localPosition = position;
        c._localRotation = rotation;
        b._childPoseDirty = true;
      }
    } else {
      SyncStandalone(c, moved, shapeChanged || filterChanged || representationChanged);
    }
    c._syncedVersion = version;
  }

  /// A static collider or a trigger: its own Bullet object at the collider's world pose.
  void SyncStandalone(Collider& c, bool moved, bool rebuild) {
    if (!c._object) {
      c._object = std::make_unique<btCollisionObject>();
      c._object->setUserPointer(&c);
      c._object->setUserIndex(kColliderTag);
    }
    btCollisionObject& obj = *c._object;
    // Taking the object out drops its old pairs, and adding it again below runs the pair filter
    // afresh with the new masks and flags.
    if (rebuild && c._inWorld) {
      world.removeCollisionObject(&obj);
      c._inWorld = false;
    }
    if (!c._inWorld) {
      obj.setCollisionShape(c._shape.get());
      // The object is reused when a collider turns into a trigger or gains or loses a body, so
      // flags from its former role must be cleared first.
      int flags = obj.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                              btCollisionObject::CF_KINEMATIC_OBJECT |
                                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
      flags |= c._body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (c._appliedTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      obj.setCollisionFlags(flags);
      // A trigger riding on a body is refreshed every step; static ones only when moved.
      obj.forceActivationState(c._body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }
    const btTransform pose = ToBt(c.worldCenter(), c.worldRotation());
    obj.setWorldTransform(pose);
    obj.setInterpolationWorldTransform(pose);
    // Adding an object computes its bounding box from the pose just set, so only one that was
    // already in the world needs a separate update.
    if (!c._inWorld) {
      world.addCollisionObject(&obj);
      c._inWorld = true;
    } else if (moved) {
      world.updateSingleAabb(&obj);
    }
  }

  // Builds a compound whose child indices match _children, which is what lets Resolve turn a child
  // index back into a collider. The compound only refers to the parts' shapes; the colliders own
  // them.
  void RebuildCompound(Rigidbody& b) {
    std::unique_ptr<btCompoundShape> compound;
    b._layerBits = 0;
    b._collideMask = 0;
    if (!b._children.empty()) {
      compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b._children.size()));
      for (Collider* c : b._children) {
        compound->addChildShape(ToBt(c->_localPosition, c->_localRotation), c->_shape.get());
        b._layerBits |= c->_layerBits;
        b._collideMask |= c->_collideMask;
      }
    }
    // The body must point at the new shape before the assignment below frees the old compound.
    b._rb->setCollisionShape(compound ? static_cast<btCollisionShape*>(compound.get()) : &emptyShape);
    b._compound = std::move(compound);
  }

  // A changed part list or shape means leaving the world, rebuilding and entering again; moved
  // parts or a moved transform are patched in place. The body is placed at its transform on entry,
  // so nothing further is needed then.
  void SyncBody(Rigidbody& b) {
    btRigidBody* rb = b._rb.get();
    if (b._shapeDirty) {
      if (b._inWorld) {
        world.removeRigidBody(rb);
        b._inWorld = false;
      }
      RebuildCompound(b);
      b.ApplySettings(gravity);
      b._shapeDirty = false;
      // The rebuild already used the current part poses, so no separate pose update is due.
      b._childPoseDirty = false;
    }
    bool aabbChanged = false;
    if (b._childPoseDirty && b._compound) {
      for (std::size_t i = 0; i < b._children.size(); ++i) {
        const Collider* c = b._children[i];
        // Passing false puts off the bounds, which are recalculated once after the loop instead of
        // once per part.
        b._compound->updateChildTransform(static_cast<int>(i), ToBt(c->_localPosition, c->_localRotation), false);
      }
      b._compound->recalculateLocalAabb();
      b._childPoseDirty = false;
      aabbChanged = true;
    }
    if (!b._inWorld) {
      b.PlaceAtTransform();
      world.addRigidBody(rb);
      b._inWorld = true;
      return;
    }
    const Transform& t = b.transform();
    // WriteBack records both counters after its own writes, so a difference here means that
    // something other than the simulation has touched the transform, and the body must follow it.
    if (t.worldVersion() != b._syncedVersion || t.writeCount() != b._syncedWrites) {
      b.FollowTransform();
      aabbChanged = true;
    }
    if (aabbChanged) world.updateSingleAabb(rb);
  }

  // Colliders go first because they fill the part lists and set the dirty flags that SyncBody
  // consumes. Retired shapes go last, once no compound refers to them.
  void Sync() {
    if (Layers::version() != layersVersion) {
      layersVersion = Layers::version();
      for (Collider* c : colliders) c->_filterDirty = true;
    }
    const bool resolveAll = structureDirty;
    structureDirty = false;
    for (Collider* c : colliders) SyncCollider(*c, resolveAll);
    for (Rigidbody* b : bodies) SyncBody(*b);
    retiredShapes.clear();
  }

  void WriteBack() {
    for (Rigidbody* b : bodies) {
      if (!b->_inWorld || b->_kinematic) continue;
      const btTransform& x = b->_rb->getWorldTransform();
      const glm::vec3 p = ToGlm(x.getOrigin());
      const glm::quat q = ToGlm(x.getRotation());
      Transform& t = b->transform();
      // A resting body whose pose did not change is not written, which leaves its transform's
      // version alone and spares its colliders a sync. It is still written when the transform
      // changed by other means, for example through a parent body written earlier in this loop.
      if (!b->_written || p != b->_writtenPosition || q != b->_writtenRotation ||
          t.worldVersion() != b->_syncedVersion || t.writeCount() != b->_syncedWrites) {
        t.SetPositionAndRotation(p, q);
        b->_written = true;
        b->_writtenPosition = p;
        b->_writtenRotation = q;
      }
      // Recorded after the write; otherwise the next sync would take the simulation's own result
      // for an outside move.
      b->_syncedVersion = t.worldVersion();
      b->_syncedWrites = t.writeCount();
    }
  }

  // Fills found with the touching pairs that include a trigger, sorted and without duplicates.
  void CollectTriggerPairs() {
    found.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      if (!PhysicsAccess::IsTriggerObject(o0) && !PhysicsAccess::IsTriggerObject(o1)) continue;
      for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& point = m->getContactPoint(p);
        if (point.getDistance() > 0.0f) continue;  // near, not touching
        Collider* c0 = PhysicsAccess::Resolve(o0, point.m_index0);
        Collider* c1 = PhysicsAccess::Resolve(o1, point.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (!c0->_appliedTrigger && !c1->_appliedTrigger) continue;
        if (!c0->_body && !c1->_body) continue;
        // The broadphase saw only the body's merged masks. With parts on layers 0 and 4 (bits 1 |
        // 16 = 17), a trigger that meets only layer 4 passes there, and its contact with the layer
        // 0 part is dropped here.
        if (!Layers::Collides(c0->_appliedLayer, c1->_appliedLayer)) continue;
        found.push_back(MakePair(c0, c1));
      }
    }
    std::sort(found.begin(), found.end());
    // Two colliders can share several contact points, so four points between the same two shrink
    // to one pair here.
    found.erase(std::unique(found.begin(), found.end()), found.end());
  }

  // Merges the two sorted lists to find what changed. With (1,2) and (3,4) before and (3,4) and
  // (5,6) now, (1,2) becomes an exit, (5,6) an enter, and (3,4) stays silent.
  void UpdateTriggers() {
    CollectTriggerPairs();
    std::vector<TriggerEvent>& enters = enterScratch;
    enters.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < overlaps.size() || j < found.size()) {
      if (j == found.size() || (i < overlaps.size() && overlaps[i] < found[j])) {
        const Pair& p = overlaps[i++];
        events.push_back({false, false, p.idA, p.idB, Ref<Collider>(p.a), Ref<Collider>(p.b)});
      } else if (i == overlaps.size() || found[j] < overlaps[i]) {
        const Pair& p = found[j++];
        enters.push_back({true, false, p.idA, p.idB, Ref<Collider>(p.a), Ref<Collider>(p.b)});
      } else {
        ++i;
        ++j;
      }
    }
    // Exits are queued ahead of enters, so an object passing from one trigger to another leaves
    // the first before it enters the second.
    events.insert(events.end(), enters.begin(), enters.end());
    enters.clear();  // let go of the handles now, as the local list did
    // The new list must be in place before delivery, because a handler that disables a collider
    // reaches EndOverlaps, which edits overlaps.
    overlaps.swap(found);
    Flush();
  }

  /// Ends every overlap of `c` at once: undelivered enters are dropped, the rest become exits.
  void EndOverlaps(const Collider& c) {
    const int id = c.GetInstanceID();
    bool any = false;
    for (auto it = overlaps.begin(); it != overlaps.end();) {
      if (it->idA != id && it->idB != id) {
        ++it;
        continue;
      }
      bool cancelled = false;
      // During delivery the event at deliverIndex is already being handed out and can no longer be
      // cancelled, so with index 2 the search starts at 3. A pair whose enter is under way
      // therefore gets an exit, while one still waiting hears neither.
      for (std::size_t k = delivering ? deliverIndex + 1 : 0; k < events.size(); ++k) {
        TriggerEvent& e = events[k];
        if (e.enter && !e.cancelled && e.idA == it->idA && e.idB == it->idB) {
          e.cancelled = true;
          cancelled = true;
          break;
        }
      }
      if (!cancelled) events.push_back({false, false, it->idA, it->idB, Ref<Collider>(it->a), Ref<Collider>(it->b)});
      it = overlaps.erase(it);
      any = true;
    }
    if (any) Flush();
  }

  // Only the outermost call delivers. The size is read again on each pass, so events queued by
  // handlers are delivered in the same run, and the queue is emptied only at the end so that
  // indices stay valid.
  void Flush() {
    if (delivering) return;  // the outer loop picks up what handlers queue
    delivering = true;
    for (deliverIndex = 0; deliverIndex < events.size(); ++deliverIndex) {
      if (events[deliverIndex].cancelled) continue;
      const TriggerEvent e = events[deliverIndex];  // copy: handlers may grow the queue
      Collider* a = e.a.Get();
      Collider* b = e.b.Get();
      if (!a || !b) continue;
      DeliverTo(*a, *b, e.enter);
      DeliverTo(*b, *a, e.enter);
    }
    events.clear();
    deliverIndex = 0;
    delivering = false;
  }
};

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), _impl(std::make_unique<Impl>()) {
  // Impl keeps its own copy, since SyncBody needs the gravity when it applies a body's settings.
  _impl->gravity = _gravity;
  _impl->world.setGravity(ToBt(_gravity));
}

PhysicsWorld::~PhysicsWorld() {
  // Components normally leave before the system goes; take out whatever is left so Bullet
  // never holds an object that outlives it.
  Impl& w = *_impl;
  for (Collider* c : w.colliders) {
    w.DetachCollider(*c);
    c->_registered = false;
  }
  for (Rigidbody* b : w.bodies) {
    if (b->_inWorld) w.world.removeRigidBody(b->_rb.get());
    b->_inWorld = false;
    b->_registered = false;
  }
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  _gravity = gravity;
  _impl->gravity = gravity;
  _impl->world.setGravity(ToBt(gravity));
  for (Rigidbody* b : _impl->bodies) b->ApplySettings(gravity);
}

std::size_t PhysicsWorld::triggerPairCount() const { return _impl->overlaps.size(); }

void PhysicsWorld::SyncTransforms() { _impl->Sync(); }

void PhysicsWorld::Step(float seconds) {
  Impl& w = *_impl;
  w.Sync();
  // Written as a negation so that NaN is turned away along with zero and negative times; the sync
  // above has still taken place.
  if (!(seconds > 0.0f)) return;
  // No sub-stepping: the scene already runs a fixed step, and one step here is one step there.
  w.world.stepSimulation(seconds, 0, seconds);
  ++_stepCount;
  // Poses are written back before triggers are reported, so handlers see objects where this step
  // left them.
  w.WriteBack();
  w.UpdateTriggers();
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           LayerMask layerMask, RaycastHit& hit, bool hitTriggers) {
  const float length = glm::length(direction);
  // The negated tests also reject NaN. A direction too short to normalise, a zero range or an
  // empty mask is a miss, and hit is left untouched.
  if (!(length > 1e-12f) || !(maxDistance > 0.0f) || layerMask == 0) return false;
  const glm::vec3 dir = direction / length;
  const float distance = std::min(maxDistance, kMaxRayDistance);
  _impl->Sync();
  RayCallback callback(layerMask, hitTriggers);
  _impl->world.rayTest(ToBt(origin), ToBt(origin + dir * distance), callback);
  if (!callback.collider) return false;
  // The fraction refers to the capped length: with an infinite maxDistance, a hit at fraction
  // 0.0001 lies 100000 * 0.0001 = 10 metres away.
  hit.distance = callback.m_closestHitFraction * distance;
  hit.point = origin + dir * hit.distance;
  const glm::vec3 n = ToGlm(callback.normal);
  // A hit without a usable normal gets one facing back along the ray, so the caller receives a
  // unit vector.
  hit.normal = glm::length(n) > 0.0f ? glm::normalize(n) : -dir;
  hit.collider = callback.collider;
  hit.gameObject = &callback.collider->gameObject();
  hit.rigidbody = callback.collider->_body;
  return true;
}

// Works in two passes: the broadphase returns objects whose boxes touch the sphere's box, then
// each admitted collider is measured by its nearest point. A radius of 0 is allowed and finds the
// colliders containing the point.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, LayerMask layerMask,
                                                   bool hitTriggers) {
  std::vector<Collider*> out;
  if (!(radius >= 0.0f) || layerMask == 0) return out;
  Impl& w = *_impl;
  w.Sync();
  AabbCollector collector;
  w.broadphase.aabbTest(ToBt(center - glm::vec3(radius)), ToBt(center + glm::vec3(radius)), collector);
  auto consider = [&](Collider* c) {
    if (!PhysicsAccess::Admits(*c, layerMask, hitTriggers)) return;
    // The box around the sphere reaches further than the sphere: with radius 1, a nearest point
    // offset by (0.8, 0.8, 0) is inside the box but about 1.13 away, so it is left out.
    if (glm::length(c->ClosestPoint(center) - center) <= radius) out.push_back(c);
  };
  for (const btCollisionObject* object : collector.objects) {
    if (!PhysicsAccess::MayAdmit(object, layerMask, hitTriggers)) continue;
    if (object->getUserIndex() == kColliderTag) {
      consider(static_cast<Collider*>(object->getUserPointer()));
    } else if (object->getUserIndex() == kBodyTag) {
      for (Collider* c : static_cast<const Rigidbody*>(object->getUserPointer())->_children) consider(c);
    }
  }
  // Broadphase order depends on its tree, so sorting by id gives callers a stable order and puts
  // duplicates side by side for unique.
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) {
    return a->GetInstanceID() < b->GetInstanceID();
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Only queues the work: the collider reaches Bullet at the next sync, which finds its body and
// builds its shape. Registering twice has no effect.
void PhysicsWorld::AddCollider(Collider& c) {
  if (c._registered) return;
  c._registered = true;
  c._needsResolve = true;
  c._filterDirty = true;
  c._syncedVersion = 0;
  _impl->colliders.push_back(&c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (!c._registered) return;
  Impl& w = *_impl;
  c._registered = false;
  w.colliders.erase(std::remove(w.colliders.begin(), w.colliders.end(), &c), w.colliders.end());
  // Read before DetachCollider, which clears _body.
  Rigidbody* body = c._inCompound ? c._body : nullptr;
  w.DetachCollider(c);
  c._needsResolve = true;
  if (scene().tearingDown()) {
    // Unloading the scene is not leaving a trigger: nobody is left to care. The body's
    // compound still points at this collider's shape, so the body leaves Bullet too.
    if (body && body->_inWorld) {
      w.world.removeRigidBody(body->_rb.get());
      body->_inWorld = false;
    }
    std::erase_if(w.overlaps, [&c](const Pair& p) { return p.a == &c || p.b == &c; });
    return;
  }
  // The body's compound still points at this collider's shape: rebuild it before anything runs.
  if (body && body->_registered) w.SyncBody(*body);
  // Comes last because handlers run inside it, and by now neither Bullet nor the collider list
  // holds this collider.
  w.EndOverlaps(c);
}

void PhysicsWorld::AddBody(Rigidbody& b) {
  if (b._registered) return;
  Impl& w = *_impl;
  b._registered = true;
  w.bodies.push_back(&b);
  // emplace leaves an existing entry alone, so when an object has two enabled bodies the first one
  // registered keeps its colliders.
  w.bodyByObject.emplace(&b.gameObject(), &b);
  if (!b._rb) b.CreateBody(&w.emptyShape);
  b.ApplySettings(_gravity);
  b._shapeDirty = true;
  // A new body can claim colliders anywhere below it, so the next sync looks up the body of all
  // colliders again.
  w.structureDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
  if (!b._registered) return;
  Impl& w = *_impl;
  b._registered = false;
  w.bodies.erase(std::remove(w.bodies.begin(), w.bodies.end(), &b), w.bodies.end());
  auto it = w.bodyByObject.find(&b.gameObject());
  // A second body on the same object may not own the entry, and removing it must leave the owner's
  // entry in place.
  if (it != w.bodyByObject.end() && it->second == &b) {
    w.bodyByObject.erase(it);
    // Another enabled body on the same object takes over.
    for (Rigidbody* other : w.bodies) {
      if (&other->gameObject() == &b.gameObject()) {
        w.bodyByObject.emplace(&b.gameObject(), other);
        break;
      }
    }
  }
  if (b._inWorld) {
    w.world.removeRigidBody(b._rb.get());
    b._inWorld = false;
  }
  // Its colliders fall back to static (or to a body further up) at the next sync; they leave
  // Bullet now so that no pair keeps pointing at this body.
  for (Collider* c : w.colliders) {
    if (c->_body != &b) continue;
    if (c->_inWorld) {
      w.world.removeCollisionObject(c->_object.get());
      c->_inWorld = false;
    }
    c->_inCompound = false;
    c->_body = nullptr;
    c->_needsResolve = true;
  }
  b._children.clear();
  // The Bullet body is kept for the next enable, so it is pointed at the shared empty shape before
  // its compound is freed.
  b._rb->setCollisionShape(&w.emptyShape);
  b._compound.reset();
  b._shapeDirty = true;
  w.structureDirty = true;
}

// Bullet sorts a body by its flags when it is added, so changed settings are applied while it is
// outside. A body not yet in the world is only prepared here; its next sync adds it.
void PhysicsWorld::ReinsertBody(Rigidbody& b) {
  Impl& w = *_impl;
  const bool inWorld = b._inWorld;
  if (inWorld) w.world.removeRigidBody(b._rb.get());
  b.ApplySettings(_gravity);
  b.PlaceAtTransform();
  if (inWorld) w.world.addRigidBody(b._rb.get());
}

}  // namespace engine
