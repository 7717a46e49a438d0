/*
 * Keeps a fixed table of ready-made scenes as XML text and hands them out by name, as a list of
 * names, or at another frame size. All() owns the table, and both Find and Names walk it, so its
 * order is also the listing order. To get a scene at a chosen size, Find gives the entry,
 * ParseSize turns a text such as 1280x720 into two checked numbers, and Sized takes both and
 * returns an edited copy, leaving the table as it was. The scenes are not parsed as XML here:
 * Sized edits plain text and depends on how the scene tag is written.
 */
#include "host/cli/presets.h"

#include <charconv>
#include <regex>

namespace motes::host {

// The table is a local static, built on the first call and shared by all later ones; the language
// makes that first call happen once even with several threads. Each entry is a name, a line of
// description and the scene. The raw strings end only at a closing parenthesis followed by xml and
// a quote, so quotes and parentheses inside need no escapes. The text begins right after the
// opening parenthesis, because an XML declaration must be the first thing in its document. In each
// scene a shape stands before the effects that refer to it by name.
const std::vector<Preset>& Presets::All() {
  // Each scene is written as its objects save it (resaving it gives the same
  // text) and uses built-in sprites only, so it renders from any folder. The
  // frame is 1920 x 1080 at 25 frames a second; every size, speed and
  // place in them is a share of the frame, so --size keeps the picture.
  static const std::vector<Preset> presets = {
      {"fireworks", "rockets rising on trails, bursting into glowing stars with a flash, falling and fading",
       R"xml(<?xml version="1.0"?>
<scene width="1920" height="1080" frameRate="25" end="199" seed="7" background="#03050e">
  <object type="RectShape" name="launch site">
    <shapeBase positionX="0.5" positionY="1.02" emissionAngle="0" spreadAngle="7" />
    <shapeElement width="0.72" height="0.01" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="TrailEffect" name="gold shells" shape="launch site">
    <effectBase lifetime="32" lifetimeVariation="18" limit="6000" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="31" preroll="24" />
    <effectElement trailWidth="2.4" sizeVariation="20" speed="148" speedVariation="12" gravity="0.35" bounce="0" additive="1" trailLength="16" tailWidth="0.15" tailAlpha="0" feather="1.2" />
    <colorOverLife>
      <key t="0" r="255" g="214" b="150" a="255" />
      <key t="1" r="255" g="170" b="90" a="200" />
    </colorOverLife>
    <colorOverTrail>
      <key t="0" r="255" g="255" b="255" a="255" />
      <key t="1" r="255" g="120" b="40" a="255" />
    </colorOverTrail>
    <burstColorOverLife>
      <key t="0" r="255" g="250" b="225" a="255" />
      <key t="0.12" r="255" g="214" b="120" a="255" />
      <key t="0.6" r="255" g="150" b="50" a="230" />
      <key t="1" r="200" g="60" b="20" a="0" />
    </burstColorOverLife>
    <gravityOverLife>
      <key t="0" v="13" />
    </gravityOverLife>
    <burstSizeOverLife>
      <key t="0" v="1.3" />
      <key t="1" v="0.35" />
    </burstSizeOverLife>
    <burstVelocityOverLife>
      <key t="0" v="1" />
      <key t="0.35" v="0.3" />
      <key t="1" v="0.08" />
    </burstVelocityOverLife>
    <burstElement burstCount="130" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstAngle="0" burstSphere="1" burstSpeed="40" burstSpeedVariation="12" burstInherit="0.15" burstLifetime="58" burstLifetimeVariation="35" burstSize="2.6" burstSizeVariation="30" burstGlow="13" burstFlash="80" />
  </object>
  <object type="TrailEffect" name="crimson shells" shape="launch site">
    <effectBase lifetime="28" lifetimeVariation="20" limit="6000" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="37" preroll="6" />
    <effectElement trailWidth="2.2" sizeVariation="20" speed="152" speedVariation="14" gravity="0.3" bounce="0" additive="1" trailLength="12" tailWidth="0.15" tailAlpha="0" feather="1.2" />
    <colorOverLife>
      <key t="0" r="255" g="200" b="160" a="255" />
    </colorOverLife>
    <colorOverTrail>
      <key t="0" r="255" g="255" b="255" a="255" />
      <key t="1" r="255" g="80" b="60" a="255" />
    </colorOverTrail>
    <burstColorOverLife>
      <key t="0" r="255" g="240" b="240" a="255" />
      <key t="0.1" r="255" g="90" b="120" a="255" />
      <key t="0.7" r="230" g="30" b="90" a="220" />
      <key t="1" r="120" g="20" b="80" a="0" />
    </burstColorOverLife>
    <gravityOverLife>
      <key t="0" v="15" />
    </gravityOverLife>
    <burstSizeOverLife>
      <key t="0" v="1.2" />
      <key t="1" v="0.4" />
    </burstSizeOverLife>
    <burstVelocityOverLife>
      <key t="0" v="1" />
      <key t="0.3" v="0.28" />
      <key t="1" v="0.1" />
    </burstVelocityOverLife>
    <burstElement burstCount="100" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstAngle="0" burstSphere="1" burstSpeed="34" burstSpeedVariation="10" burstInherit="0.15" burstLifetime="46" burstLifetimeVariation="30" burstSize="2.8" burstSizeVariation="25" burstGlow="14" burstFlash="70" />
  </object>
  <object type="TrailEffect" name="azure shells" shape="launch site">
    <effectBase lifetime="34" lifetimeVariation="15" limit="6000" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="43" preroll="40" />
    <effectElement trailWidth="2.2" sizeVariation="20" speed="158" speedVariation="10" gravity="0.3" bounce="0" additive="1" trailLength="14" tailWidth="0.15" tailAlpha="0" feather="1.2" />
    <colorOverLife>
      <key t="0" r="220" g="230" b="255" a="255" />
    </colorOverLife>
    <colorOverTrail>
      <key t="0" r="255" g="255" b="255" a="255" />
      <key t="1" r="80" g="140" b="255" a="255" />
    </colorOverTrail>
    <burstColorOverLife>
      <key t="0" r="235" g="250" b="255" a="255" />
      <key t="0.12" r="110" g="200" b="255" a="255" />
      <key t="0.6" r="60" g="230" b="170" a="230" />
      <key t="1" r="20" g="90" b="160" a="0" />
    </burstColorOverLife>
    <gravityOverLife>
      <key t="0" v="13" />
    </gravityOverLife>
    <burstSizeOverLife>
      <key t="0" v="1.2" />
      <key t="1" v="0.4" />
    </burstSizeOverLife>
    <burstVelocityOverLife>
      <key t="0" v="1" />
      <key t="0.3" v="0.3" />
      <key t="1" v="0.1" />
    </burstVelocityOverLife>
    <burstElement burstCount="120" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstAngle="0" burstSphere="1" burstSpeed="44" burstSpeedVariation="10" burstInherit="0.15" burstLifetime="52" burstLifetimeVariation="30" burstSize="2.6" burstSizeVariation="25" burstGlow="13" burstFlash="80" />
  </object>
</scene>
)xml"},
      {"smoke", "smoke rising and drifting from a smouldering fire, embers flying up",
       R"xml(<?xml version="1.0"?>
<scene width="1920" height="1080" frameRate="25" end="199" seed="3" background="#1c222c">
  <object type="PointShape" name="fire">
    <shapeBase positionX="0.42" positionY="0.93" emissionAngle="5" spreadAngle="30" />
    <shapeElement ordered="0" count="10" />
  </object>
  <object type="SmokeEffect" name="wisps" shape="fire">
    <effectBase lifetime="210" lifetimeVariation="30" limit="1500" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="220" />
    <effectElement size="60" sizeVariation="60" growth="5" speed="10" speedVariation="40" spin="1.5" spinVariation="100" randomSpinDirection="1" turbulence="45" noiseScale="130" noiseSpeed="0.35" windX="7" windY="0" buoyancy="1.7" drag="3" density="0.06" additive="0" />
    <colorOverLife>
      <key t="0" r="170" g="160" b="150" a="255" />
      <key t="0.4" r="150" g="152" b="158" a="255" />
      <key t="1" r="120" g="128" b="140" a="255" />
    </colorOverLife>
  </object>
  <object type="SmokeEffect" name="plume" shape="fire">
    <effectBase lifetime="150" lifetimeVariation="30" limit="1500" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="160" />
    <effectElement size="40" sizeVariation="70" growth="6" speed="12" speedVariation="40" spin="2" spinVariation="100" randomSpinDirection="1" turbulence="40" noiseScale="80" noiseSpeed="0.5" windX="6" windY="0" buoyancy="2.4" drag="3" density="0.26" additive="0" />
    <colorOverLife>
      <key t="0" r="90" g="80" b="74" a="255" />
      <key t="0.3" r="110" g="108" b="110" a="255" />
      <key t="1" r="140" g="144" b="152" a="255" />
    </colorOverLife>
  </object>
  <object type="FlareEffect" name="embers glow" shape="fire">
    <effectBase lifetime="20" lifetimeVariation="60" limit="60" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="2" preroll="20" />
    <effectElement coreSize="3" haloSize="80" falloff="2.8" sizeVariation="60" rays="0" rayLength="30" rayWidth="2" rayAngle="0" raySpin="0" feather="1" flicker="0.5" flickerFrequency="4" lensGhosts="0" ghostSpacing="0.4" ghostSize="12" ghostGrowth="1.35" ghostRed="140" ghostGreen="200" ghostBlue="255" ghostAlpha="0.2" speed="1" speedVariation="100" gravity="0" additive="1" />
    <colorOverLife>
      <key t="0" r="255" g="120" b="40" a="0" />
      <key t="0.3" r="255" g="110" b="30" a="45" />
      <key t="1" r="255" g="70" b="20" a="0" />
    </colorOverLife>
  </object>
  <object type="SparkEffect" name="embers" shape="fire">
    <effectBase lifetime="50" lifetimeVariation="80" limit="600" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="60" />
    <effectElement sparkWidth="1.9" sizeVariation="60" speed="90" speedVariation="120" gravity="-1.2" drag="5" restitution="0.5" floor="0" stretch="0.6" minLength="2" tailWidth="0.3" tailAlpha="0" feather="0.8" additive="1" splitCount="0" edgeInteraction="0" kernelOrientation="0" fadeIn="0" />
    <colorOverLife>
      <key t="0" r="255" g="230" b="150" a="255" />
      <key t="0.4" r="255" g="140" b="40" a="255" />
      <key t="1" r="200" g="50" b="10" a="0" />
    </colorOverLife>
    <burstElement burstCount="0" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstAngle="0" burstSphere="0" burstSpeed="30" burstSpeedVariation="25" burstInherit="0" burstLifetime="40" burstLifetimeVariation="25" burstSize="10" burstSizeVariation="25" burstGlow="0" burstFlash="0" />
  </object>
</scene>
)xml"},
      {"rain", "rain in layers of depth, splashing on the ground under a street light",
       R"xml(<?xml version="1.0"?>
<scene width="1920" height="1080" frameRate="25" end="149" seed="5" background="#0b111c">
  <object type="RectShape" name="clouds">
    <shapeBase positionX="0.46" positionY="-0.06" emissionAngle="174" spreadAngle="1.5" />
    <shapeElement width="1.35" height="0.06" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="PointShape" name="lamp">
    <shapeBase positionX="0.2" positionY="0.1" emissionAngle="0" spreadAngle="0" />
    <shapeElement ordered="0" count="10" />
  </object>
  <object type="FlareEffect" name="street light" shape="lamp">
    <effectBase lifetime="100000" lifetimeVariation="0" limit="1" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="0" />
    <effectElement coreSize="6" haloSize="420" falloff="2.6" sizeVariation="0" rays="0" rayLength="30" rayWidth="2" rayAngle="0" raySpin="0" feather="1" flicker="0" flickerFrequency="4" lensGhosts="0" ghostSpacing="0.4" ghostSize="12" ghostGrowth="1.35" ghostRed="140" ghostGreen="200" ghostBlue="255" ghostAlpha="0.2" speed="0" speedVariation="0" gravity="0" additive="1" />
    <colorOverLife>
      <key t="0" r="255" g="190" b="130" a="90" />
    </colorOverLife>
  </object>
  <object type="SparkEffect" name="far rain" shape="clouds">
    <effectBase lifetime="24" lifetimeVariation="13" limit="6000" particleTag="0" particlesPerEmission="18" framesBetweenEmissions="1" preroll="40" />
    <effectElement sparkWidth="0.75" sizeVariation="30" speed="130" speedVariation="0" gravity="6.8" drag="5" restitution="0.3" floor="0" stretch="0.8" minLength="2" tailWidth="0.6" tailAlpha="0.15" feather="0.6" additive="1" splitCount="0" edgeInteraction="0" kernelOrientation="0" fadeIn="0" />
    <colorOverLife>
      <key t="0" r="170" g="190" b="220" a="70" />
    </colorOverLife>
    <burstColorOverLife>
      <key t="0" r="170" g="190" b="220" a="90" />
      <key t="1" r="170" g="190" b="220" a="0" />
    </burstColorOverLife>
    <burstElement burstCount="3" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="55" burstAngle="180" burstSphere="0" burstSpeed="14" burstSpeedVariation="60" burstInherit="0" burstLifetime="7" burstLifetimeVariation="40" burstSize="0.5" burstSizeVariation="30" burstGlow="0" burstFlash="0" />
  </object>
  <object type="SparkEffect" name="middle rain" shape="clouds">
    <effectBase lifetime="19" lifetimeVariation="14" limit="6000" particleTag="0" particlesPerEmission="9" framesBetweenEmissions="1" preroll="40" />
    <effectElement sparkWidth="1.2" sizeVariation="30" speed="185" speedVariation="0" gravity="9.7" drag="5" restitution="0.3" floor="0" stretch="0.9" minLength="2" tailWidth="0.5" tailAlpha="0.1" feather="0.8" additive="1" splitCount="0" edgeInteraction="0" kernelOrientation="0" fadeIn="0" />
    <colorOverLife>
      <key t="0" r="180" g="200" b="228" a="105" />
    </colorOverLife>
    <burstColorOverLife>
      <key t="0" r="190" g="208" b="235" a="140" />
      <key t="1" r="190" g="208" b="235" a="0" />
    </burstColorOverLife>
    <burstElement burstCount="4" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="60" burstAngle="180" burstSphere="0" burstSpeed="32" burstSpeedVariation="60" burstInherit="0" burstLifetime="9" burstLifetimeVariation="40" burstSize="0.9" burstSizeVariation="30" burstGlow="0" burstFlash="0" />
  </object>
  <object type="SparkEffect" name="near rain" shape="clouds">
    <effectBase lifetime="40" lifetimeVariation="0" limit="3000" particleTag="0" particlesPerEmission="3" framesBetweenEmissions="1" preroll="40" />
    <effectElement sparkWidth="2.4" sizeVariation="40" speed="280" speedVariation="0" gravity="14.6" drag="5" restitution="0.3" floor="1" stretch="1" minLength="2" tailWidth="0.4" tailAlpha="0.05" feather="2" additive="1" splitCount="0" edgeInteraction="0" kernelOrientation="0" fadeIn="0" />
    <colorOverLife>
      <key t="0" r="190" g="210" b="235" a="120" />
    </colorOverLife>
    <burstColorOverLife>
      <key t="0" r="200" g="218" b="240" a="180" />
      <key t="1" r="200" g="218" b="240" a="0" />
    </burstColorOverLife>
    <burstElement burstCount="6" burstOnDeath="0" burstOnBounce="1" burstGenerations="1" burstSpread="65" burstAngle="0" burstSphere="0" burstSpeed="55" burstSpeedVariation="60" burstInherit="0" burstLifetime="12" burstLifetimeVariation="40" burstSize="1.3" burstSizeVariation="40" burstGlow="0" burstFlash="0" />
  </object>
  <object type="RectShape" name="street">
    <shapeBase positionX="0.5" positionY="0.96" emissionAngle="90" spreadAngle="30" />
    <shapeElement width="1.2" height="0.08" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="SmokeEffect" name="spray" shape="street">
    <effectBase lifetime="90" lifetimeVariation="30" limit="400" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="3" preroll="120" />
    <effectElement size="200" sizeVariation="60" growth="2" speed="4" speedVariation="50" spin="0" spinVariation="0" randomSpinDirection="0" turbulence="6" noiseScale="300" noiseSpeed="0.2" windX="3" windY="0" buoyancy="0.1" drag="3" density="0.05" additive="0" />
    <colorOverLife>
      <key t="0" r="120" g="136" b="160" a="255" />
    </colorOverLife>
  </object>
</scene>
)xml"},
      {"snow", "snow in depth: far flakes small and slow, near ones large, soft and fast",
       R"xml(<?xml version="1.0"?>
<scene width="1920" height="1080" frameRate="25" end="199" seed="2" background="#0c1424">
  <object type="PointShape" name="moon">
    <shapeBase positionX="0.78" positionY="0.16" emissionAngle="0" spreadAngle="0" />
    <shapeElement ordered="0" count="10" />
  </object>
  <object type="FlareEffect" name="moonlight" shape="moon">
    <effectBase lifetime="100000" lifetimeVariation="0" limit="1" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="0" />
    <effectElement coreSize="4" haloSize="520" falloff="2.2" sizeVariation="0" rays="0" rayLength="30" rayWidth="2" rayAngle="0" raySpin="0" feather="1" flicker="0" flickerFrequency="4" lensGhosts="0" ghostSpacing="0.4" ghostSize="12" ghostGrowth="1.35" ghostRed="140" ghostGreen="200" ghostBlue="255" ghostAlpha="0.2" speed="0" speedVariation="0" gravity="0" additive="1" />
    <colorOverLife>
      <key t="0" r="120" g="150" b="210" a="70" />
    </colorOverLife>
  </object>
  <object type="RectShape" name="sky">
    <shapeBase positionX="0.5" positionY="-0.06" emissionAngle="180" spreadAngle="20" />
    <shapeElement width="1.3" height="0.06" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="SpriteParticleEffect" name="far snow" shape="sky">
    <effectBase lifetime="340" lifetimeVariation="10" limit="3000" particleTag="0" particlesPerEmission="3" framesBetweenEmissions="1" preroll="340" />
    <effectElement swayJitter="30" size="3.2" sizeVariation="50" speed="13" speedVariation="30" swayHalfPeriod="60" swayHalfPeriodVariation="40" swayAmplitude="0.6" swayAmplitudeVariation="60" gravity="0" additive="0" centered="1" spin="0" spinVariation="0" randomSpinDirection="0" sequencePath="none" sequenceCycle="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="dot" resourceId="32" />
    <colorOverLife>
      <key t="0" r="200" g="215" b="240" a="120" />
    </colorOverLife>
  </object>
  <object type="SpriteParticleEffect" name="middle snow" shape="sky">
    <effectBase lifetime="200" lifetimeVariation="10" limit="2000" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="200" />
    <effectElement swayJitter="30" size="6" sizeVariation="50" speed="22" speedVariation="30" swayHalfPeriod="50" swayHalfPeriodVariation="40" swayAmplitude="1.4" swayAmplitudeVariation="60" gravity="0" additive="0" centered="1" spin="0" spinVariation="0" randomSpinDirection="0" sequencePath="none" sequenceCycle="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="dot" resourceId="32" />
    <colorOverLife>
      <key t="0" r="225" g="235" b="255" a="215" />
    </colorOverLife>
  </object>
  <object type="SpriteParticleEffect" name="close snow" shape="sky">
    <effectBase lifetime="150" lifetimeVariation="10" limit="1000" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="2" preroll="150" />
    <effectElement swayJitter="30" size="11" sizeVariation="50" speed="32" speedVariation="30" swayHalfPeriod="45" swayHalfPeriodVariation="40" swayAmplitude="3" swayAmplitudeVariation="60" gravity="0" additive="0" centered="1" spin="0" spinVariation="0" randomSpinDirection="0" sequencePath="none" sequenceCycle="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="dot" resourceId="64" />
    <colorOverLife>
      <key t="0" r="240" g="246" b="255" a="240" />
    </colorOverLife>
  </object>
  <object type="SpriteParticleEffect" name="near snow" shape="sky">
    <effectBase lifetime="110" lifetimeVariation="15" limit="500" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="3" preroll="110" />
    <effectElement swayJitter="30" size="40" sizeVariation="70" speed="46" speedVariation="30" swayHalfPeriod="40" swayHalfPeriodVariation="40" swayAmplitude="5" swayAmplitudeVariation="60" gravity="0" additive="0" centered="1" spin="0" spinVariation="0" randomSpinDirection="0" sequencePath="none" sequenceCycle="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="dot" resourceId="128" />
    <colorOverLife>
      <key t="0" r="220" g="232" b="255" a="60" />
    </colorOverLife>
  </object>
</scene>
)xml"},
      {"sparkles", "twinkling glints drawing a swirl, with drifting dust and soft lights",
       R"xml(<?xml version="1.0"?>
<scene width="1920" height="1080" frameRate="25" end="149" seed="11" background="#08050f">
  <object type="PathShape" name="stroke">
    <shapeBase positionX="0.5" positionY="0.52" emissionAngle="0" spreadAngle="180" />
    <shapeElement ordered="1" count="3" />
    <point pointX="-0.4" pointY="0.0658" />
    <point pointX="-0.3667" pointY="0.0836" />
    <point pointX="-0.3333" pointY="0.0978" />
    <point pointX="-0.3" pointY="0.1073" />
    <point pointX="-0.2667" pointY="0.1115" />
    <point pointX="-0.2333" pointY="0.1098" />
    <point pointX="-0.2" pointY="0.1021" />
    <point pointX="-0.1667" pointY="0.0883" />
    <point pointX="-0.1333" pointY="0.069" />
    <point pointX="-0.1" pointY="0.0448" />
    <point pointX="-0.0667" pointY="0.0167" />
    <point pointX="-0.0333" pointY="-0.0142" />
    <point pointX="0" pointY="-0.0463" />
    <point pointX="0.0333" pointY="-0.0782" />
    <point pointX="0.0667" pointY="-0.1085" />
    <point pointX="0.1" pointY="-0.1355" />
    <point pointX="0.1333" pointY="-0.158" />
    <point pointX="0.1667" pointY="-0.1748" />
    <point pointX="0.2" pointY="-0.185" />
    <point pointX="0.2333" pointY="-0.188" />
    <point pointX="0.2667" pointY="-0.1836" />
    <point pointX="0.3" pointY="-0.1718" />
    <point pointX="0.3333" pointY="-0.1532" />
    <point pointX="0.3667" pointY="-0.1287" />
    <point pointX="0.4" pointY="-0.0994" />
  </object>
  <object type="PathShape" name="swirl">
    <shapeBase positionX="0.5" positionY="0.52" emissionAngle="0" spreadAngle="180" />
    <shapeElement ordered="0" count="3" />
    <point pointX="-0.4" pointY="0.0658" />
    <point pointX="-0.3667" pointY="0.0836" />
    <point pointX="-0.3333" pointY="0.0978" />
    <point pointX="-0.3" pointY="0.1073" />
    <point pointX="-0.2667" pointY="0.1115" />
    <point pointX="-0.2333" pointY="0.1098" />
    <point pointX="-0.2" pointY="0.1021" />
    <point pointX="-0.1667" pointY="0.0883" />
    <point pointX="-0.1333" pointY="0.069" />
    <point pointX="-0.1" pointY="0.0448" />
    <point pointX="-0.0667" pointY="0.0167" />
    <point pointX="-0.0333" pointY="-0.0142" />
    <point pointX="0" pointY="-0.0463" />
    <point pointX="0.0333" pointY="-0.0782" />
    <point pointX="0.0667" pointY="-0.1085" />
    <point pointX="0.1" pointY="-0.1355" />
    <point pointX="0.1333" pointY="-0.158" />
    <point pointX="0.1667" pointY="-0.1748" />
    <point pointX="0.2" pointY="-0.185" />
    <point pointX="0.2333" pointY="-0.188" />
    <point pointX="0.2667" pointY="-0.1836" />
    <point pointX="0.3" pointY="-0.1718" />
    <point pointX="0.3333" pointY="-0.1532" />
    <point pointX="0.3667" pointY="-0.1287" />
    <point pointX="0.4" pointY="-0.0994" />
  </object>
  <object type="FlareEffect" name="bokeh" shape="swirl">
    <effectBase lifetime="90" lifetimeVariation="60" limit="200" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="3" preroll="120" />
    <effectElement coreSize="18" haloSize="34" falloff="1.2" sizeVariation="120" rays="0" rayLength="30" rayWidth="2" rayAngle="0" raySpin="0" feather="1" flicker="0" flickerFrequency="4" lensGhosts="0" ghostSpacing="0.4" ghostSize="12" ghostGrowth="1.35" ghostRed="140" ghostGreen="200" ghostBlue="255" ghostAlpha="0.2" speed="6" speedVariation="100" gravity="0" additive="1" />
    <colorOverLife>
      <key t="0" r="255" g="120" b="200" a="0" />
      <key t="0.4" r="230" g="130" b="255" a="34" />
      <key t="1" r="120" g="140" b="255" a="0" />
    </colorOverLife>
  </object>
  <object type="ParticleEffect" name="dust" shape="swirl">
    <effectBase lifetime="70" lifetimeVariation="60" limit="3000" particleTag="0" particlesPerEmission="6" framesBetweenEmissions="1" preroll="100" />
    <effectElement size="2.2" sizeVariation="120" speed="7" speedVariation="100" gravity="-0.4" additive="1" centered="1" bounce="0" spin="0" spinVariation="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="dot" resourceId="32" />
    <colorOverLife>
      <key t="0" r="255" g="240" b="200" a="255" />
      <key t="0.5" r="255" g="170" b="210" a="200" />
      <key t="1" r="150" g="140" b="255" a="0" />
    </colorOverLife>
    <burstElement burstCount="0" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstAngle="0" burstSphere="0" burstSpeed="30" burstSpeedVariation="25" burstInherit="0" burstLifetime="40" burstLifetimeVariation="25" burstSize="10" burstSizeVariation="25" burstGlow="0" burstFlash="0" />
  </object>
  <object type="FlareEffect" name="glints" shape="stroke">
    <effectBase lifetime="42" lifetimeVariation="60" limit="1000" particleTag="0" particlesPerEmission="2" framesBetweenEmissions="1" preroll="100" />
    <effectElement coreSize="1.6" haloSize="12" falloff="2.2" sizeVariation="90" rays="4" rayLength="24" rayWidth="1.6" rayAngle="0" raySpin="0" feather="1" flicker="0.55" flickerFrequency="4" lensGhosts="0" ghostSpacing="0.4" ghostSize="12" ghostGrowth="1.35" ghostRed="140" ghostGreen="200" ghostBlue="255" ghostAlpha="0.2" speed="5" speedVariation="100" gravity="-0.3" additive="1" />
    <colorOverLife>
      <key t="0" r="255" g="255" b="255" a="255" />
      <key t="0.4" r="255" g="220" b="150" a="255" />
      <key t="1" r="255" g="130" b="200" a="0" />
    </colorOverLife>
    <sizeOverLife>
      <key t="0" v="0.2" />
      <key t="0.15" v="1.2" />
      <key t="0.5" v="0.8" />
      <key t="1" v="0.1" />
    </sizeOverLife>
  </object>
</scene>
)xml"},
  };
  // Returned by reference, with no copy of the long texts. The vector is const, so its entries
  // never move, and pointers into it hold until the program's statics are destroyed. A new entry
  // needs a name no other entry has, since Find stops at the first match, and a scene tag with
  // whole-number width and height attributes, since Sized looks for exactly that form.
  return presets;
}

// Looks the name up by comparing it with each entry in turn, which is enough for a table this
// short. The match is exact and case-sensitive: snow is found, Snow or a name with a trailing
// space is not. The pointer refers to the table's own entry, so the caller must not delete it and
// may keep it while the program runs.
const Preset* Presets::Find(const std::string& name) {
  // The loop variable has to be a reference: with a copy, the address returned below would point
  // at an object that dies with the loop step.
  for (const Preset& p : All()) {
    if (name == p.name) return &p;
  }
  // Null is the only sign of an unknown name, the empty one included, as no entry has an empty
  // name. Callers must test for it before they dereference the result for Sized, which takes a
  // reference and cannot check.
  return nullptr;
}

// Gives the names in table order: fireworks, smoke, rain, snow, sparkles. Since Find walks the
// same table, each name in the list is one that Find accepts, so a help text or an error message
// built from it stays in step when an entry is added.
std::vector<std::string> Presets::Names() {
  std::vector<std::string> names;
  // Builds a separate string for each name, so the caller owns the list outright and can sort or
  // change it without touching the table.
  for (const Preset& p : All()) names.emplace_back(p.name);
  return names;
}

// Reads a width and a height joined by a small x, such as 1280x720, and returns true only if both
// sides are whole numbers from 1 to kMaxSide. A capital X, spaces, signs and units are all
// refused. The outputs count only when the result is true, because they are written during
// parsing: 1280xabc fails but has already set the width to 1280, and 0x720 fails with the width
// set to 0. Callers that want to keep a default should parse into temporaries.
bool Presets::ParseSize(const std::string& text, int32_t* width, int32_t* height) {
  // The first x is the divider. Any further x falls into the height part and makes it fail there:
  // 10x20x30 leaves 20x30 for the height, where the number stops at the second x before the end.
  const std::size_t x = text.find('x');
  // Without a divider there is no position to split at, and npos must not reach the pointer
  // arithmetic below.
  if (x == std::string::npos) return false;
  // Parses one side from a half-open range of characters, so both sides share the same rules and
  // neither needs a substring of its own.
  auto side = [](const char* first, const char* last, int32_t* value) {
    // The empty test must come first, as it keeps the digit test from reading past the side: x720
    // has an empty width and 1280x an empty height. The digit test is there because from_chars
    // accepts a minus sign for a signed type; refusing it here also leaves the output untouched,
    // so -5x720 writes nothing.
    if (first == last || *first < '0' || *first > '9') return false;
    // from_chars takes its end from the pointer and needs no terminator, so the width can stop
    // right before the x. It ignores the locale and reads base 10, so 0720 is 720. A number too
    // large for 32 bits, such as 99999999999, comes back as an error with the output unchanged,
    // not wrapped into some smaller size.
    const auto [end, ec] = std::from_chars(first, last, *value);
    // The error is tested first, so an output that was never written is not judged by its old
    // contents. Comparing end with last refuses trailing text: for 720p the number itself is read,
    // but end stops at the p. Both bounds are inclusive, so a side of 1 and a side of kMaxSide
    // pass.
    return ec == std::errc() && end == last && *value >= 1 && *value <= kMaxSide;
  };
  // Points into the caller's string, which is not changed while the two sides are read, so the
  // pointers stay valid throughout.
  const char* begin = text.data();
  // For 1920x1080 the divider is at 4, so the width is characters 0 to 3 and the height 5 to 8. If
  // the x is the last character, the second range starts at the end of the text and is empty,
  // which side refuses. The height is not parsed at all once the width has failed, so its output
  // then keeps its former value.
  return side(begin, begin + x, width) && side(begin + x + 1, begin + text.size(), height);
}

// Cuts the scene's opening tag out of a copy of the text, rewrites two attributes in it and puts
// it back. The numbers are written as given, with no check of their range, so they should have
// passed ParseSize or an equal test first. The result is a separate string, and the same preset
// can be sized again and again, each time from its stored text.
std::string Presets::Sized(const Preset& preset, int32_t width, int32_t height) {
  // The scene element's own width and height only (the first of each in the
  // document; the objects' elements come after it).
  std::string text = preset.scene;
  // The space after the name makes this match a tag that has attributes, and the XML declaration
  // before it means the position is not 0. The tag must be present: if it were not, the position
  // would be npos and the substr below would throw std::out_of_range.
  const std::size_t scene = text.find("<scene ");
  // The search has to begin at the tag. From the start of the text it would find the bracket that
  // closes the XML declaration, which lies before the tag, and the length end - scene would wrap
  // to a huge number. It also relies on no attribute of the scene tag holding a closing bracket in
  // its value.
  const std::size_t end = text.find('>', scene);
  // The slice matters because regex_replace changes every match, not just the first. Shapes have
  // width and height attributes of their own, given as shares of the frame, and over the whole
  // document a shape with a plain width of 1 would be turned into pixels. The closing bracket is
  // left out of the slice and so stays in place.
  std::string element = text.substr(scene, end - scene);
  // The leading space ties the pattern to an attribute whose whole name is width, and the digits
  // to a whole number. For a width of 1280, the 1920 in the tag becomes 1280. If the pattern finds
  // nothing, the tag comes back unchanged and no error is raised. A dollar sign would be special
  // in the replacement text, but a printed number cannot contain one.
  element = std::regex_replace(element, std::regex(" width=\"[0-9]+\""), " width=\"" + std::to_string(width) + "\"");
  // Works on the tag already changed above, so both edits add up in element. Neither pattern can
  // match the other's attribute, so the two steps could change places.
  element = std::regex_replace(element, std::regex(" height=\"[0-9]+\""), " height=\"" + std::to_string(height) + "\"");
  // The offsets were taken from text, which has not changed since, so they still mark the old tag.
  // The length passed is that of the old tag, and the new one may differ: going from 1920 x 1080
  // to 1280 x 720 makes it one character shorter, and replace moves the rest of the document up.
  // Writing the new tag back any earlier would have made end stale.
  return text.replace(scene, end - scene, element);
}

}  // namespace motes::host
