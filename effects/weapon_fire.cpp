// A weapon's shot and the flight of its projectile: gravity, drag, thrust
// and guidance in world coordinates, the end of a flight by water, ground,
// a hit or its lifetime; the laser's ray tests, the spray stream, the bomb
// sight and the weapon's 3D sounds.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/weapon.h"
#include "effects/weapon_spray.h"
#include "platform/number_text.h"
#include "scene_graph/light.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"

namespace {

// Carries a weapon from the trigger to the end of its shot and keeps count of its rounds. fire
// chooses between a released water drop, a laser beam, a particle stream and a single shell that
// leaves the barrel. update then advances whichever of the last three is on, going by laser_on,
// spray_on and in_flight; a water drop is handed to the world and not followed here. A shell's
// flight ends in end_flight, which applies the blast and calls land_shell to put the shell back
// and settle the rounds. While idle is set, update does nothing.
constexpr float gravity = 9.81f;
// Scene sound 8 "mark": a station re-armed.
constexpr int32_t scene_sound_mark = 8;
// Steps of the bomb prediction: one a second, at most ten minutes of fall.
constexpr int bomb_prediction_steps = 600;

void play(sound_buffer* b, bool restart, bool looping = false) {
  if (!b) return;
  if (restart) g_sound.stop(b);
  if (looping)
    g_sound.play_looping(b);
  else
    g_sound.play_once(b);
}

void place_sound(sound_buffer* b, frame* f) {
  if (!b || !f) return;
  vec3 p, v;
  g_world.relative_to_camera(f, &p, &v);
  b->set_3d_position(p.x, p.y, p.z);
  b->set_3d_velocity(v.x, v.y, v.z);
}

// Altitude is world y plus origin_offset.y, so the sea's world y is the water level minus it. With
// an offset of 200 and a water level of 0 the sea lies at y -200.
float sea_level_world() { return g_world.water_level - g_world.origin_offset.y; }

}  // namespace

void weapon::rearm_sound() {
  if (user_station) g_world.play_sound(scene_sound_mark, 0);
}

// The light is made on the first call and kept, so under counts only then; later calls just set it
// again. If making it fails, the next shot tries again.
void weapon::light_muzzle(frame* under, float range) {
  if (!muzzle_light) {
    light* made = nullptr;
    if (create_light(under, &made) == S_OK) muzzle_light = made;
  }
  if (!muzzle_light) return;
  muzzle_light->set_color(1, 0.8f, 0.5f);
  muzzle_light->set_range(range);
  muzzle_light->active = true;
}

// Undoes the launch: the barrel owns the shell again, and the reset clears the world matrix that
// fire wrote into its local transform.
void weapon::stow_shell() {
  if (!shell_frame || !barrel_frame) return;
  shell_frame->detach();
  shell_frame->owned = true;
  barrel_frame->add_child(shell_frame);
  shell_frame->reset_transform();
  shell_frame->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
}

void weapon::fire() {
  if (in_flight) return;
  const bool limited = g_app.limited_ammo != 0;
  if (water_bomb) {
    // The call that finds the rounds spent releases nothing; without limited ammunition it only
    // refills, and the next call drops again.
    if (rounds_fired > max_rounds) {
      if (!limited) {
        rearm_sound();
        rounds_fired = 0;
      }
      return;
    }
    // A call before the reload time has passed does nothing and costs no round.
    if (g_world.now_ms >= next_release_ms) {
      next_release_ms = clock_after_ms(g_world.now_ms, reload_time);
      if (shell_frame) {
        const vec3 p = shell_frame->world_position();
        g_world.spawn_water_drop(p.x, p.y, p.z, width);
      }
      play(sounds[weapon_sound_fire], false);
      rounds_fired += 1;
    }
    return;
  }
  if (laser_weapon) {
    rounds_fired += 1;
    if (beam) beam->beam_on = true;
    laser_on = true;
    // Each call restarts the clock that laser_step compares with burn_time, so the beam stays on
    // while calls keep coming and goes out burn_time after the last one.
    fire_time = 0;
    // Switches off again what was just switched on, and idle keeps update from running the beam.
    if (rounds_fired > max_rounds && limited) {
      laser_on = false;
      if (beam) beam->beam_on = false;
      if (trail_smoke) trail_smoke->emitting = false;
      idle = true;
      if (sounds[weapon_sound_fire]) g_sound.stop(sounds[weapon_sound_fire]);
      return;
    }
    if (trail_smoke) trail_smoke->emitting = true;
    idle = false;
    if (rounds_fired > max_rounds) {
      rearm_sound();
      rounds_fired = 0;
    }
    return;
  }
  if (rapid_fire || water_drop || water_cannon) {
    rounds_fired += 1;
    // Must come before start_weapon_spray, which sets the flag tested here: only the start of a
    // stream lights the muzzle, and spray_step does the later flashes.
    if (!weapon_spray_emitting(spray) && barrel_frame) light_muzzle(barrel_frame, 10);
    float s = launch_vel;
    // Adds only the part of the mount's velocity that lies along the stream: 800 m/s from a mount
    // moving 50 m/s forward gives 850, and sideways motion adds nothing.
    if (base_frame && spray) s += vec3_dot(base_frame->velocity(), vec3_normalize(spray->world_forward()));
    start_weapon_spray(spray, s);
    spray_on = true;
    fire_time = 0;
    if (rounds_fired > max_rounds) {
      if (limited) {
        stop_weapon_spray(spray);
        spray_on = false;
        idle = true;
        return;
      }
      rearm_sound();
      rounds_fired = 0;
    }
    idle = false;
    return;
  }
  // A launcher whose rounds are spent, or whose mount is broken, stays so.
  if (idle || !shell_frame || !barrel_frame || !base_frame) return;
  rounds_fired += 1;
  play(sounds[weapon_sound_flight], false, true);
  light_muzzle(shell_frame, 100);
  // A weapon with a burn time that does not explode in water is no rocket here: it gets no flame
  // and takes the launch sounds further down.
  const bool rocket = burn_time != 0 && explodes_in_water;
  flame* made_flame = nullptr;
  if (rocket && !rocket_flame && create_flame(shell_frame, &made_flame) == S_OK && made_flame) {
    rocket_flame = made_flame;
    rocket_flame->peak_wavelength = 0.5f;
    rocket_flame->diameter = 0.5f;
    rocket_flame->build();
    rocket_flame->update_colours();
    rocket_flame->set_position(0, 0, -shell_length);
    play(sounds[weapon_sound_fire], true);
  }
  smoke* made_smoke = nullptr;
  if (!trail_smoke && create_smoke(shell_frame, &made_smoke) == S_OK && made_smoke) {
    trail_smoke = made_smoke;
    trail_smoke->set_position(0, 0, -shell_length);
    trail_smoke->particle_count = 256;
    trail_smoke->start_size = 0.25f;
    trail_smoke->growth = 1;
    trail_smoke->rise_speed = 0;
    trail_smoke->init("graphics\\smoke.dds");
    trail_smoke->set_colour(255, 255, 255);
  }
  if (rocket_flame) rocket_flame->smokes = false;
  if (!rocket) {
    if (launch_vel > 25) {
      g_world.spawn_muzzle_smoke(shell_frame, launch_vel, 0.5f);
      play(sounds[weapon_sound_fire], true);
    } else {
      play(sounds[weapon_sound_check], true);
    }
  }
  shell_frame->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  // The world matrix must be fresh, because it is copied below as the shell's starting place.
  shell_frame->update_world();
  // The shell keeps the mount's motion on top of its muzzle velocity.
  velocity = vec3_normalize(barrel_frame->world_forward()) * launch_vel + base_frame->velocity();
  speed = vec3_length(velocity);
  // The shell flies free in world coordinates. It stays the weapon's: the
  // effects root only holds it, so unloading the scenery cannot delete it.
  const mat4 world = shell_frame->world;
  // The copy is taken before this, since the old local transform only has meaning under the
  // barrel. Writing the copy back as local keeps the shell's place and heading.
  shell_frame->detach();
  shell_frame->local = world;
  if (g_scene.effects) g_scene.effects->add_child(shell_frame);
  shell_frame->owned = false;
  shell_frame->update_world();
  in_flight = true;
  fire_time = 0;
}

// A shell in flight is put back without blast or damage. idle is set last because land_shell may
// clear it when it refills the rounds.
void weapon::reset(bool make_idle) {
  if (in_flight) {
    land_shell();
  } else if (spray_on) {
    stop_weapon_spray(spray);
    spray_on = false;
  }
  if (make_idle) idle = true;
}

bool weapon::below_ground(vec3 p, float* ground) {
  // Starts far down, so that a point for which the lookup sets no height counts as above ground.
  float g = -1000000.0f;
  g_world.ground_altitude(p.x, p.z, &g);
  if (ground) *ground = g;
  return g > p.y;
}

bool weapon::hit_vehicles(vec3 p, vec3 direction, float step_length) {
  g_world.firing_weapon = this;
  // The margin is at least the distance covered in one step, so a fast shell cannot skip a target
  // between two steps: 800 m/s over 0.02 s gives 16 m.
  g_world.hit_margin = std::max(2.0f, step_length);
  return g_world.hit_vehicles_near(p, direction, damage);
}

bool weapon::hit_objects(vec3 p, vec3 direction, float step_length) {
  g_world.firing_weapon = this;
  g_world.hit_margin = std::max(2.0f, step_length);
  (void)direction;
  return g_world.hit_scenery_object(p, damage);
}

void weapon::update() {
  if (target && target == g_world.destroyed_frame) target = nullptr;
  if (idle) return;
  if (laser_on)
    laser_step();
  else if (spray_on)
    spray_step();
  else if (in_flight)
    flight_step();
  else if (bomb)
    bomb_sight();
  if (barrel_animation) {
    const float length = barrel_animation->get_period(0) * 4800.0f;
    // The animation loops while spraying, runs once and holds its end during a flight, and
    // otherwise rests at its start. Subtracting one length keeps the overshoot, so the loop does
    // not jerk.
    if (spray_on) {
      barrel_time += barrel_fps * g_world.real_frame_time;
      if (length > 0 && barrel_time > length) barrel_time -= length;
    } else if (in_flight) {
      if (barrel_time < length) barrel_time += barrel_fps * g_world.real_frame_time;
    } else {
      barrel_time = 0.1f;
    }
    barrel_animation->set_ticks(barrel_time);
  }
  sound_step();
}

// Marks where a bomb released now would land, without drag, so the fall has a closed form;
// predict_bomb_impact steps the fall with drag instead.
void weapon::bomb_sight() {
  if (!shell_frame || !base_frame) return;
  const vec3 p = shell_frame->world_position();
  const vec3 v = base_frame->velocity();
  float ground = p.y;
  g_world.ground_altitude(p.x, p.z, &ground);
  altitude = ground;
  const float h = std::max(0.0f, p.y - ground);
  // The later root of h + v.y * t - g * t^2 / 2 = 0. From 500 m in level flight t is about 10.1 s,
  // so at 100 m/s the mark lies some 1010 m ahead. Since h is never negative, the root is real.
  const float t = (v.y + std::sqrt(v.y * v.y + 2 * gravity * h)) / gravity;
  fire_time = t;
  if (ccip_frame) {
    ccip_frame->set_position(p.x + v.x * t, ground, p.z + v.z * t);
    ccip_frame->update_world();
  }
  // Three seconds more than the predicted fall, so the lifetime does not end the flight before the
  // impact.
  time_max = t + 3;
  target = ccip_frame;
}

// Steps the fall one second at a time. Velocity changes before position, so from rest the first
// second drops 9.81 m and the second 19.62 m more. The result is the first point found below
// ground, or the last one reached if the steps run out.
void weapon::predict_bomb_impact() {
  if (!base_frame) return;
  vec3 p = base_frame->world_position();
  vec3 v = base_frame->velocity();
  float t = 0;
  constexpr float h = 1;
  for (int i = 0; i < bomb_prediction_steps; ++i) {
    float ground = p.y;
    g_world.ground_altitude(p.x, p.z, &ground);
    if (ground > p.y) break;
    density = weapon_air_density(p.y + g_world.origin_offset.y);
    const float s = vec3_length(v);
    dynamic_pressure = 0.5f * density * s * s;
    drag = dynamic_pressure * cross_section * cd0;
    // From rest there is no drag and no direction to take it along.
    if (s > 0) v = v - vec3_normalize(v) * (h * drag / std::max(mass, 1e-3f));
    v.y -= gravity * h;
    p = p + v * h;
    t += h;
    // Gives up before the mark, time_max or target are touched, so they keep their earlier values.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  }
  if (ccip_frame) {
    ccip_frame->set_position(p.x, p.y, p.z);
    ccip_frame->update_world();
  }
  time_max = t + 3;
  target = ccip_frame;
}

// Moves the shell by one step. The order matters: drag uses the speed left by the last step,
// guidance turns the new velocity, gravity is added after that, and only then is the shell moved
// and tested for an end. Motion runs on frame_time, but the guidance gain on real_frame_time.
void weapon::flight_step() {
  if (!shell_frame) return;
  const float dt = g_world.frame_time;
  const float dtr = g_world.real_frame_time;
  const float sea = sea_level_world();
  altitude = shell_frame->world_y() + g_world.origin_offset.y;
  const bool under_water = g_world.water_level > altitude;
  // Drag grows with density: at 20 m/s the dynamic pressure in water is 200000, many hundred times
  // that in air.
  density = under_water ? 1000.0f : weapon_air_density(altitude);
  dynamic_pressure = 0.5f * density * speed * speed;
  const bool burning = burn_time >= fire_time;
  drag = dynamic_pressure * cross_section * cd0;
  const vec3 f = vec3_normalize(shell_frame->world_forward());
  const float m = std::max(mass, 1e-3f);
  // Thrust and drag both act along the shell's nose, not along its path.
  if (burning)
    velocity = velocity + f * (dt * (thrust - drag) / m);
  else
    velocity = velocity - f * (dt * drag / m);
  speed = vec3_length(velocity);

  if (weapon_guided && target) {
    vec3 aim = target->world_position();
    // Holds the aim point at least 3 above the sea for a weapon that explodes in water, and at
    // least 3 below it for one that runs under water.
    if (explodes_in_water)
      aim.y = std::max(aim.y, sea + 3);
    else
      aim.y = std::min(aim.y, sea - 3);
    vec3 d = aim - shell_frame->world_position();
    const float range = vec3_length(d);
    // At the target itself there is no direction to turn to.
    if (range > 0) {
      d = d * (1 / range);
      const float bearing_error = wrap_to_pi(std::atan2(d.x, d.z) - std::atan2(f.x, f.z));
      const float elevation_error = wrap_to_pi(std::atan2(-d.y, d.z) - std::atan2(-f.y, f.z));
      // The lock is lost when the target is more than 60 degrees off the nose or under a tenth of
      // a second away, 30 m at 300 m/s. This step's turn is still made, since d is already known.
      if (vec3_dot(f, d) < 0.5f || 0.1f * speed > range) target = nullptr;
      // Steering is soft after launch and grows for four seconds; from then on a 0.02 s step turns
      // the velocity by 8 percent of the error.
      const float k = std::min(fire_time, 4.0f) * dtr;
      mat4 r = mat4_rotation_yaw_pitch_roll(k * bearing_error, k * elevation_error, 0);
      if (!under_water && explodes_in_water) {
        const float a = std::max(1.0f, 4 - std::log10(std::max(speed, 1e-3f)) - fire_time);
        // Gravity bends the path by about g * dt / speed in a step; this raises it by a times that
        // angle. At 100 m/s a is 2 at launch and 1 from one second on. The divisor never falls
        // below gravity, which keeps the angle small for a slow shell.
        const float angle = -(a * dtr) * gravity / std::max(speed, gravity);
        r = mat4_multiply(mat4_rotation_axis(vec3_normalize(shell_frame->world_right()), angle), r);
      }
      velocity = vec3_transform_normal(velocity, r);
    }
  }
  vec3 relative;
  if (!under_water) {
    velocity.y -= gravity * dt;
    // Only the attitude uses the velocity relative to wind or current; the shell itself moves by
    // its full velocity.
    relative = velocity - vec3{g_world.wind_x, 0, g_world.wind_z};
  } else {
    relative = velocity - vec3{g_world.current_x, 0, g_world.current_z};
  }
  work_vector = relative;
  // Gravity came after the speed was taken: a steep fall can pass it, and
  // asin of more than 1 would turn the shell into NaN.
  pitch = std::asin(std::clamp(relative.y / std::max(speed, 1.0f), -1.0f, 1.0f));
  yaw = std::atan2(relative.x, relative.z);
  shell_frame->set_rotation(yaw, -pitch, 0);
  shell_frame->move_by(velocity.x * dt, velocity.y * dt, velocity.z * dt);
  shell_frame->update_world();
  if (rocket_flame) {
    const float size = burning ? rocket_flame->diameter : 0;
    rocket_flame->size_x = rocket_flame->size_y = size;
    rocket_flame->size_z = 4 * size;
    rocket_flame->animate();
  }
  fire_time += dt;
  const bool expired = fire_time > time_max;
  const vec3 p = shell_frame->world_position();
  const bool under_ground = below_ground(p, &drag);
  const bool in_water = p.y < sea && explodes_in_water;
  // Both tests run before the decision, so a shell that meets a vehicle and an object in the same
  // step can damage both.
  const bool vehicle_hit = hit_vehicles(p, velocity, speed * dt);
  const bool object_hit = hit_objects(p, velocity, speed * dt);
  if (under_ground || in_water || vehicle_hit || object_hit || expired) end_flight(p, in_water, under_ground, object_hit, expired);
}

// The first matching cause picks the effect, water before ground before object before lifetime.
// The sound and the blast damage follow in every case.
void weapon::end_flight(vec3 p, bool in_water, bool under_ground, bool object_hit, bool expired) {
  play(sounds[weapon_sound_explode], true);
  if (sounds[weapon_sound_flight]) g_sound.stop(sounds[weapon_sound_flight]);
  // Must come before land_shell, which moves the shell frame back to the barrel.
  place_sound(sounds[weapon_sound_explode], shell_frame);
  if (in_water) {
    g_world.spawn_smoke_burst(p.x, p.y, p.z, nullptr, kill_radius);
  } else if (under_ground) {
    g_world.spawn_blast(p.x, p.y, p.z, nullptr, kill_radius);
    g_world.spawn_white_smoke(p.x, p.y, p.z, nullptr, 2);
  } else if (object_hit) {
    g_world.spawn_blast(p.x, p.y, p.z, nullptr, kill_radius);
    g_world.spawn_smoke_emitter(p.x, p.y, p.z, nullptr, 2);
  } else if (expired) {
    g_world.spawn_blast(p.x, p.y, p.z, nullptr, kill_radius);
  }
  g_world.apply_blast(p.x, p.y, p.z, kill_radius);
  land_shell();
}

void weapon::land_shell() {
  delete_frame(trail_smoke);
  delete_frame(rocket_flame);
  if (muzzle_light) muzzle_light->active = false;
  stow_shell();
  target = nullptr;
  in_flight = false;
  // With rounds left the launcher is ready again. With max_rounds 1 the first landing already goes
  // on to the refill, or with limited ammunition hides the shell and sets idle.
  if (rounds_fired < max_rounds) return;
  if (g_app.limited_ammo) {
    if (shell_frame) shell_frame->active = false;
    idle = true;
    return;
  }
  if (shell_frame) shell_frame->active = true;
  idle = false;
  rearm_sound();
  rounds_fired = 0;
}

void weapon::laser_step() {
  if (fire_time > burn_time) {
    laser_on = false;
    if (beam) beam->beam_on = false;
    if (trail_smoke) trail_smoke->emitting = false;
    if (sounds[weapon_sound_fire]) g_sound.stop(sounds[weapon_sound_fire]);
    return;
  }
  // The ray is cast at most once every 100 ms; between casts the beam keeps its last length, while
  // the sound and the clock run on each step.
  if (barrel_frame && beam && g_world.now_ms >= next_ray_ms) {
    const vec3 forward = vec3_normalize(barrel_frame->world_forward());
    const vec3 origin = barrel_frame->world_position();
    g_world.firing_weapon = this;
    float distance = 0;
    bool destroyed = false;
    if (g_world.shoot_ray(forward, origin, damage, &distance, &destroyed)) {
      beam->beam_flare = true;
      beam->beam_length = distance;
      if (trail_smoke) {
        trail_smoke->emitting = true;
        trail_smoke->set_position(0, 0, distance);
      }
      if (destroyed && g_world.last_hit_frame) {
        target_vector = g_world.last_hit_frame->world_position();
        g_world.spawn_blast(target_vector.x, target_vector.y, target_vector.z, nullptr, 25);
        play(sounds[weapon_sound_explode], true);
        place_sound(sounds[weapon_sound_explode], g_world.last_hit_frame);
      }
    } else {
      const float own_ground = [&] {
        float g = -1000000.0f;
        g_world.ground_altitude(origin.x, origin.z, &g);
        return g;
      }();
      const bool barrel_below = own_ground > origin.y;
      const float sea = sea_level_world();
      auto below = [&](vec3 q) {
        float g = -1000000.0f;
        g_world.ground_altitude(q.x, q.z, &g);
        if (barrel_below) g = std::max(g, sea);
        return g > q.y;
      };
      // Looks for a surface crossing along 1000 units of the beam. The end on the far side from
      // the crossing moves halfway to the midpoint, so the span shrinks by a quarter each turn and
      // the crossing stays inside. With flat ground met at 400, b moves to 750 first, then a to
      // 187.5. If the midpoint matches both ends, the search stops.
      vec3 a = origin, b = origin + forward * 1000.0f;
      bool below_a = below(a), below_b = below(b);
      bool crossed = false;
      for (int i = 0; i < 10; ++i) {
        const vec3 m = (a + b) * 0.5f;
        const bool below_m = below(m);
        if (below_m != below_b) {
          a = (a + m) * 0.5f;
          below_a = below(a);
        } else if (below_m != below_a) {
          b = (b + m) * 0.5f;
          below_b = below(b);
        } else {
          break;
        }
        crossed = true;
      }
      if (!crossed) {
        beam->beam_flare = false;
        if (trail_smoke) trail_smoke->emitting = false;
        beam->beam_length = 1000;
      } else {
        beam->beam_flare = true;
        // The middle of the remaining span stands for the point of impact.
        beam->beam_length = vec3_length((a + b) * 0.5f - origin);
        if (trail_smoke) {
          trail_smoke->emitting = true;
          trail_smoke->set_position(0, 0, beam->beam_length);
        }
      }
    }
    next_ray_ms = g_world.now_ms + 100;
  }
  play(sounds[weapon_sound_fire], false);
  fire_time += g_world.frame_time;
}

void weapon::spray_step() {
  // Reading the flag clears it, so a newly shot particle gives one sound and one flash.
  if (weapon_spray_take_emitted(spray)) {
    play(sounds[weapon_sound_fire], rapid_fire);
    light_time = 0;
    if (muzzle_light) muzzle_light->active = true;
  }
  if (light_time > burn_time && muzzle_light) muzzle_light->active = false;
  // Emission ends at burn_time, but particles already in the air live on until time_max, when the
  // stream is cleared.
  if (fire_time > burn_time) stop_weapon_spray(spray);
  if (fire_time > time_max) {
    spray_on = false;
    clear_weapon_spray(spray);
  }
  fire_time += g_world.frame_time;
  light_time += g_world.frame_time;
  // The water weapons' particles look after themselves; bullets hit.
  if (!rapid_fire || water_cannon || water_drop) return;
  test_weapon_tracers(*this, g_world.frame_time, [this](vec3 p, bool object) {
    // False means a vehicle was hit, even if an object was hit in the same step; the hit tests
    // have already been made, so only effects are left to do here.
    if (!object) {
      play(sounds[weapon_sound_explode], false);
      return;
    }
    // Every tenth object hit shows a blast; the others only sound.
    if (hit_count++ < 10) {
      play(sounds[weapon_sound_explode], false);
      return;
    }
    hit_count = 0;
    g_world.spawn_blast(p.x, p.y, p.z, nullptr, 25);
    g_world.spawn_smoke_emitter(p.x, p.y, p.z, nullptr, 2);
    play(sounds[weapon_sound_explode], true);
    // place_sound needs a frame, so the shell's frame is borrowed to carry the sound to the point
    // of impact.
    if (shell_frame) {
      shell_frame->set_position(p.x, p.y, p.z);
      shell_frame->update_world();
      place_sound(sounds[weapon_sound_explode], shell_frame);
    }
  });
}

void weapon::sound_step() {
  if (!g_sound.device_ready || !g_sound.sound_on) return;
  // The firing sound follows the mount and the flight sound the shell, so both are placed anew on
  // each update.
  place_sound(sounds[weapon_sound_fire], base_frame);
  place_sound(sounds[weapon_sound_flight], shell_frame);
  if (bomb && sounds[weapon_sound_flight]) {
    g_sound.set_volume(sounds[weapon_sound_flight], bomb_whistle_volume(dynamic_pressure, g_sound.volume_sounds));
  }
}
