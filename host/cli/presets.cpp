#include "host/cli/presets.h"

namespace motes::host {

const std::vector<Preset>& Presets::All() {
  // Each scene is written as its objects save it (resaving it gives the same
  // text) and uses built-in sprites only, so it renders from any folder.
  static const std::vector<Preset> presets = {
      {"fireworks", "bursts of stars in the night sky, falling as they fade",
       R"xml(<?xml version="1.0"?>
<scene width="720" height="480" frameRate="25" end="119" seed="7" background="#05040f">
  <object type="CircleShape" name="shell">
    <shapeBase positionX="0.5" positionY="0.45" emissionAngle="0" spreadAngle="180" />
    <shapeElement radius="0.004" outline="1" ordered="0" count="120" />
    <positionTrack>
      <key t="0" x="-0.22" y="-0.1" tx="0.15" ty="-0.060000002" ax="0" ay="0" />
      <key t="1.2" x="0.2" y="-0.18" tx="0.12" ty="0.04" ax="0" ay="0" />
      <key t="2.4" x="0.02" y="-0.02" tx="-0.16" ty="-0.009999998" ax="0" ay="0" />
      <key t="3.6" x="-0.12" y="-0.2" tx="0.01" ty="-0.085" ax="0" ay="0" />
    </positionTrack>
  </object>
  <object type="ParticleEffect" name="sparks" shape="shell">
    <effectBase lifetime="48" lifetimeVariation="30" limit="2000" particleTag="0" particlesPerEmission="120" framesBetweenEmissions="30" preroll="0" />
    <effectElement size="10" sizeVariation="60" speed="28" speedVariation="70" gravity="0.8" additive="1" centered="1" bounce="0" spin="0" spinVariation="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="star" resourceId="32" />
    <colorOverLife>
      <key t="0" r="255" g="255" b="235" a="255" />
      <key t="0.3" r="255" g="205" b="90" a="255" />
      <key t="0.7" r="255" g="80" b="50" a="220" />
      <key t="1" r="130" g="30" b="110" a="0" />
    </colorOverLife>
    <velocityOverLife>
      <key t="0" v="1" />
      <key t="1" v="0.25" />
    </velocityOverLife>
    <burstElement burstCount="0" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstSphere="0" burstSpeed="30" burstSpeedVariation="25" burstInherit="0" burstLifetime="40" burstLifetimeVariation="25" burstSize="10" burstSizeVariation="25" burstGlow="0" burstFlash="0" />
  </object>
</scene>
)xml"},
      {"smoke", "grey smoke rising and spreading from a chimney",
       R"xml(<?xml version="1.0"?>
<scene width="720" height="480" frameRate="25" end="119" seed="3" background="#2a3038">
  <object type="PointShape" name="chimney">
    <shapeBase positionX="0.5" positionY="0.96" emissionAngle="0" spreadAngle="35" />
    <shapeElement ordered="0" count="10" />
  </object>
  <object type="SmokeEffect" name="smoke" shape="chimney">
    <effectBase lifetime="140" lifetimeVariation="30" limit="1000" particleTag="0" particlesPerEmission="2" framesBetweenEmissions="1" preroll="150" />
    <effectElement size="50" sizeVariation="50" growth="7" speed="14" speedVariation="25" spin="2" spinVariation="100" randomSpinDirection="1" turbulence="14" noiseScale="140" noiseSpeed="0.4" windX="-3" windY="0" buoyancy="1.6" drag="3" density="0.18" additive="0" />
    <colorOverLife>
      <key t="0" r="185" g="185" b="190" a="255" />
      <key t="0.5" r="140" g="142" b="150" a="255" />
      <key t="1" r="100" g="102" b="110" a="255" />
    </colorOverLife>
  </object>
</scene>
)xml"},
      {"rain", "a shower of rain with splashes on the ground",
       R"xml(<?xml version="1.0"?>
<scene width="720" height="480" frameRate="25" end="99" seed="5" background="#1b2230">
  <object type="RectShape" name="clouds">
    <shapeBase positionX="0.5" positionY="-0.06" emissionAngle="180" spreadAngle="2" />
    <shapeElement width="1.1" height="0.06" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="SpriteParticleEffect" name="rain" shape="clouds">
    <effectBase lifetime="13" lifetimeVariation="15" limit="3000" particleTag="0" particlesPerEmission="16" framesBetweenEmissions="1" preroll="20" />
    <effectElement swayJitter="0" size="28" sizeVariation="50" speed="260" speedVariation="25" swayHalfPeriod="50" swayHalfPeriodVariation="25" swayAmplitude="0" swayAmplitudeVariation="50" gravity="0" additive="0" centered="1" spin="0" spinVariation="0" randomSpinDirection="0" sequencePath="none" sequenceCycle="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="streak" resourceId="64" />
    <colorOverLife>
      <key t="0" r="175" g="200" b="240" a="230" />
    </colorOverLife>
  </object>
  <object type="RectShape" name="ground">
    <shapeBase positionX="0.5" positionY="0.97" emissionAngle="0" spreadAngle="60" />
    <shapeElement width="1" height="0.02" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="ParticleEffect" name="splashes" shape="ground">
    <effectBase lifetime="10" lifetimeVariation="40" limit="1000" particleTag="0" particlesPerEmission="8" framesBetweenEmissions="1" preroll="0" />
    <effectElement size="6" sizeVariation="60" speed="45" speedVariation="50" gravity="12" additive="0" centered="1" bounce="0" spin="0" spinVariation="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="dot" resourceId="16" />
    <colorOverLife>
      <key t="0" r="190" g="210" b="240" a="200" />
    </colorOverLife>
    <burstElement burstCount="0" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstSphere="0" burstSpeed="30" burstSpeedVariation="25" burstInherit="0" burstLifetime="40" burstLifetimeVariation="25" burstSize="10" burstSizeVariation="25" burstGlow="0" burstFlash="0" />
  </object>
</scene>
)xml"},
      {"snow", "snowflakes swaying and spinning as they fall",
       R"xml(<?xml version="1.0"?>
<scene width="720" height="480" frameRate="25" end="149" seed="2" background="#1a2438">
  <object type="RectShape" name="sky">
    <shapeBase positionX="0.5" positionY="-0.05" emissionAngle="180" spreadAngle="15" />
    <shapeElement width="1.2" height="0.05" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="SpriteParticleEffect" name="snow" shape="sky">
    <effectBase lifetime="260" lifetimeVariation="10" limit="1500" particleTag="0" particlesPerEmission="1" framesBetweenEmissions="1" preroll="250" />
    <effectElement swayJitter="0" size="26" sizeVariation="90" speed="22" speedVariation="40" swayHalfPeriod="40" swayHalfPeriodVariation="40" swayAmplitude="3" swayAmplitudeVariation="60" gravity="0" additive="0" centered="1" spin="2" spinVariation="60" randomSpinDirection="1" sequencePath="none" sequenceCycle="0" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="flake" resourceId="64" />
  </object>
</scene>
)xml"},
      {"sparkles", "twinkling stars over a dark area",
       R"xml(<?xml version="1.0"?>
<scene width="720" height="480" frameRate="25" end="99" seed="11" background="#0c0818">
  <object type="RectShape" name="area">
    <shapeBase positionX="0.5" positionY="0.5" emissionAngle="0" spreadAngle="180" />
    <shapeElement width="0.8" height="0.6" outline="0" ordered="0" columns="1" rows="1" />
  </object>
  <object type="ParticleEffect" name="sparkles" shape="area">
    <effectBase lifetime="26" lifetimeVariation="60" limit="1000" particleTag="0" particlesPerEmission="3" framesBetweenEmissions="1" preroll="30" />
    <effectElement size="24" sizeVariation="80" speed="3" speedVariation="50" gravity="0" additive="1" centered="1" bounce="0" spin="6" spinVariation="100" edgeInteraction="0" kernelOrientation="0" />
    <fileReference imagePath="" secondImagePath="" resourceName="star" resourceId="48" />
    <colorOverLife>
      <key t="0" r="255" g="255" b="255" a="255" />
      <key t="0.5" r="255" g="225" b="150" a="255" />
      <key t="1" r="255" g="140" b="220" a="255" />
    </colorOverLife>
    <sizeOverLife>
      <key t="0" v="0.3" />
      <key t="0.5" v="1" />
      <key t="1" v="0.2" />
    </sizeOverLife>
    <burstElement burstCount="0" burstOnDeath="1" burstOnBounce="0" burstGenerations="1" burstSpread="180" burstSphere="0" burstSpeed="30" burstSpeedVariation="25" burstInherit="0" burstLifetime="40" burstLifetimeVariation="25" burstSize="10" burstSizeVariation="25" burstGlow="0" burstFlash="0" />
  </object>
</scene>
)xml"},
  };
  return presets;
}

const Preset* Presets::Find(const std::string& name) {
  for (const Preset& p : All()) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

std::vector<std::string> Presets::Names() {
  std::vector<std::string> names;
  for (const Preset& p : All()) names.emplace_back(p.name);
  return names;
}

}  // namespace motes::host
