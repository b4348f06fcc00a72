#include "IwBrep.h"

#include <cmath>

void IwLoopuse::GetEdgeuses(IwTA<IwEdgeuse*>& out) const
{
    out.RemoveAll();
    for (const auto& e : m_edgeuses)
        out.Add(e.get());
}

void IwFaceuse::GetLoopuses(IwTA<IwLoopuse*>& out) const
{
    out.RemoveAll();
    for (const auto& l : m_loopuses)
        out.Add(l.get());
}

void IwFace::GetFaceuses(IwTA<IwFaceuse*>& out) const
{
    out.RemoveAll();
    for (const auto& u : m_uses)
        out.Add(u.get());
}

void IwBrep::GetFaces(IwTA<IwFace*>& out) const
{
    out.RemoveAll();
    for (const auto& f : m_faces)
        out.Add(f.get());
}

IwFace* IwBrep::addFace(const IwBSplineSurface& surface, const IwExtent2d& domain, IwOrTy orientation)
{
    auto face = std::make_unique<IwFace>();
    face->m_surface = std::make_unique<IwBSplineSurface>(surface);
    face->m_domain = domain;
    face->m_orientation = orientation;
    face->m_uses[0] = std::make_unique<IwFaceuse>();
    face->m_uses[1] = std::make_unique<IwFaceuse>();
    m_faces.push_back(std::move(face));
    return m_faces.back().get();
}

IwStatus IwBrep::CreateFaceFromSurface(const IwBSplineSurface* surface, const IwExtent2d& domain, IwFace*& out)
{
    out = nullptr;
    if (!surface)
        return IW_ERR_ARGUMENTS;
    out = addFace(*surface, domain, IW_OT_SAME);
    return IW_SUCCESS;
}

IwStatus IwBrep::MakeFaceWithCurves(IwRegion*, const IwTA<unsigned long>& loopCurveCounts,
                                    const IwTA<IwBSplineCurve*>*, const IwTA<IwBSplineCurve*>& uvCurves,
                                    const IwTA<IwOrTy>& orientations, const IwTA<IwPoint3d>&,
                                    const IwBSplineSurface* surface, const IwExtent2d& domain, IwOrTy faceOrientation,
                                    IwFace*& out)
{
    out = nullptr;
    if (!surface || orientations.GetSize() != uvCurves.GetSize())
        return IW_ERR_ARGUMENTS;
    unsigned long long total = 0;
    for (unsigned long i = 0; i < loopCurveCounts.GetSize(); ++i) {
        if (loopCurveCounts[i] == 0)
            return IW_ERR_ARGUMENTS;
        total += loopCurveCounts[i];
    }
    if (total != uvCurves.GetSize())
        return IW_ERR_ARGUMENTS;
    for (unsigned long i = 0; i < uvCurves.GetSize(); ++i)
        if (!uvCurves[i])
            return IW_ERR_ARGUMENTS;
    IwFace* face = addFace(*surface, domain, faceOrientation);
    unsigned long next = 0;
    for (unsigned long i = 0; i < loopCurveCounts.GetSize(); ++i) {
        auto loop = std::make_unique<IwLoopuse>();
        for (unsigned long k = 0; k < loopCurveCounts[i]; ++k, ++next)
            loop->m_edgeuses.push_back(std::make_unique<IwEdgeuse>(
                std::make_unique<IwBSplineCurve>(*uvCurves[next]), orientations[next], m_tolerance));
        face->m_uses[0]->m_loopuses.push_back(std::move(loop));
    }
    out = face;
    return IW_SUCCESS;
}

IwStatus IwBrep::SewFaces(double tolerance)
{
    return std::isfinite(tolerance) && tolerance >= 0 ? IW_SUCCESS : IW_ERR_ARGUMENTS;
}
