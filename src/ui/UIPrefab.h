// Content paths shared by the interface code: templates, pictures and materials.
#pragma once

namespace UIPrefab {
// These are pointers to string literals, which live for the whole program, so the pointers may be
// kept. Being inline, each constant is one object shared by the files that include this header.
inline constexpr const char* SoundManager = "Prefabs/UI/SoundManager";
inline constexpr const char* NetWait = "Prefabs/UI/NetWait";
inline constexpr const char* SysDialog = "Prefabs/UI/SysDialog";
inline constexpr const char* Login = "Prefabs/UI/Login";
inline constexpr const char* Pos = "Prefabs/UI/Pos";
inline constexpr const char* Cat = "Prefabs/UI/Cat";
inline constexpr const char* TopTip = "Prefabs/UI/TopTip";
inline constexpr const char* Destroy = "Prefabs/Effect/Destroy";
inline constexpr const char* CompoundAnimator = "Prefabs/Effect/CompoundAnimator";
// The constant and its path differ in capitals (Hecheng, HeCheng), so take the spelling from the
// string and not from the name.
inline constexpr const char* Hecheng = "Prefabs/Effect/HeCheng";
inline constexpr const char* Win = "Prefabs/Effect/win01";
inline constexpr const char* Cg = "Prefabs/UI/CgPanel";
}  // namespace UIPrefab

namespace UIImage {
inline constexpr const char* ArrowRes = "Map/catrun_scene_arrow";
inline constexpr const char* GrayArrowRes = "Map/catrun_scene_arrow2";
inline constexpr const char* PearlRes = "Map/catrun_scene_pearl";
inline constexpr const char* UnReadBg = "Sprites/popup_base_2";
inline constexpr const char* ReceiveBg = "Sprites/popup_base_3";
inline constexpr const char* TimerIcon = "Sprites/button_nav_5";
// The normal and locked pictures pair up by their final number: 5 for the timer, 6 for the spin.
inline constexpr const char* TimerLockIcon = "Sprites/button_lock_5";
inline constexpr const char* SpinIcon = "Sprites/button_nav_6";
inline constexpr const char* SpinLockIcon = "Sprites/button_lock_6";
}  // namespace UIImage

namespace MaterialsPath {
// Material paths start at Assets/ and keep their extension, unlike the template and picture paths
// above.
inline constexpr const char* GrayMatMask = "Assets/ArtRes/Materials/GrayMatMask.mat";
inline constexpr const char* ColoredMatMask = "Assets/ArtRes/Materials/ColoredMatMask.mat";
}  // namespace MaterialsPath
